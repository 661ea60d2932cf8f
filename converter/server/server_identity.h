// Names of the conversion server as COM knows them.
#pragma once

namespace mirvox {

inline constexpr const wchar_t* kProgID = L"Mirvox.eDrawings2021X64Intf";
inline constexpr const wchar_t* kClassDescription = L"eDrawings2021X64Intf Object";
inline constexpr const wchar_t* kClsidText = L"{F5EC6F47-32E7-4A43-86C9-0DD8BCBB2B08}";
inline constexpr const wchar_t* kLibidText = L"{E2288B84-FCAF-40B3-B608-359E1FA3C24C}";

}  // namespace mirvox
