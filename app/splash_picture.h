#pragma once
// The splash picture: the product's name, its version and a copyright notice on a
// 401 x 247 pixel card.

#include <QPixmap>

namespace qf {

inline constexpr int kSplashWidth = 401;
inline constexpr int kSplashHeight = 247;

QPixmap SplashPicture();

}  // namespace qf
