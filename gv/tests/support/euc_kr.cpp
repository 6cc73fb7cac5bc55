/*
 * Fixes EUC-KR as the charset; TextFromUtf8 converts and throws.
 */
#include "euc_kr.h"

#include "text_from_utf8.h"

std::string EucKr(const std::string& utf8) { return TextFromUtf8(utf8, "EUC-KR"); }
