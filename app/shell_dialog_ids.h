#pragma once
// The ids of the About box's and the splash window's controls. The pictures carry the
// number of the image they show.

namespace qf {

inline constexpr int IDOK = 1;
inline constexpr int IDI_QUILLFORGE = 128;           // the program's icon
inline constexpr int IDB_SPLASH = 135;               // the splash picture
inline constexpr int IDC_LICENSE_TITLE = 1027;
inline constexpr int IDC_LICENSE_TEXT = 1028;
inline constexpr int IDC_SUPPORT = 1029;
inline constexpr int IDC_REGISTER_EXPLORER = 1032;   // never shown

}  // namespace qf
