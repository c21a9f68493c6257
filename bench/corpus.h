#pragma once
// Generating file trees for the benchmarks, and measuring what a run costs.
