#pragma once
// The strip of six 16 x 16 pictures shared by the two lists: one for each criterion
// kind, in kind-code order, then a text file. Drawn on magenta, which is transparent.

#include <QIcon>

#include <array>

namespace qf {

inline constexpr int kDocumentImage = 5;

// The six pictures as icons, made once.
const std::array<QIcon, 6>& KindImages();

}  // namespace qf
