// The replacement in memory: a 256 MiB buffer with the search text about every KiB,
// and a 4 KiB buffer, both into an output buffer that is reused between runs as the
// edit job reuses its buffers between files.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/content_edits.h"

namespace {

constexpr std::string_view kText = "needle-text";
constexpr std::string_view kReplacement = "replacement-text";

std::string MakeContent(std::size_t size) {
    std::string content;
    content.reserve(size);
    const std::string filler =
        "The quick brown fox jumps over the lazy dog; lorem ipsum dolor sit amet.\n";
    while (content.size() < size) {
        for (int i = 0; i < 13 && content.size() < size; ++i) content += filler;
        content += kText;  // about every KiB
        content += '\n';
    }
    content.resize(size);
    return content;
}

void ReplaceIntoBuffer(benchmark::State& state) {
    const std::string content = MakeContent(static_cast<std::size_t>(state.range(0)));
    qf::CByteBuffer out;
    const qf::CCodePage page = qf::CCodePage::Utf8();
    qf::ReplaceAll(content, kText, kReplacement, out, page);  // the buffers are warm
    for (auto _ : state) {
        const std::size_t count = qf::ReplaceAll(content, kText, kReplacement, out, page);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(content.size()));
}
BENCHMARK(ReplaceIntoBuffer)->Arg(4 << 10)->Arg(256 << 20)->Unit(benchmark::kMicrosecond);

void ReplaceInDoubleByteText(benchmark::State& state) {
    const std::string content = MakeContent(static_cast<std::size_t>(state.range(0)));
    qf::CByteBuffer out;
    const qf::CCodePage page = qf::CCodePage::FromCodesetName("SHIFT_JIS");
    qf::ReplaceAll(content, kText, kReplacement, out, page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qf::ReplaceAll(content, kText, kReplacement, out, page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(content.size()));
}
BENCHMARK(ReplaceInDoubleByteText)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
