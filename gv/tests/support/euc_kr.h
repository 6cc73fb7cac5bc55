#pragma once
#include <string>

// Korean test texts are written in UTF-8 and converted to KS X 1001
// (EUC-KR) bytes.
std::string EucKr(const std::string& utf8);
