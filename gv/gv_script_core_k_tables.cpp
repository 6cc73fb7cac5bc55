/*
 * Turns Korean syllables into phoneme symbols and finds how a syllable and its neighbour change
 * each other's sound, handling syllables as indexes into kGvHangul. The changes are written as
 * Hangul lists; the first lookup converts them to indexes through FindGvHangulByCode, sorts them
 * by final and keeps the result. Lookups then search that list and kGvHangul by halving, so both
 * must stay sorted. kGvNoHangul stands for a syllable that does not exist, and the index checks
 * turn it away.
 */
#include "gv/gv_script_core_k_tables.h"

#include <algorithm>

namespace {

const char* const kInitialSymbols[19] = {"k", "k_>", "n", "t", "t_>", "4", "m", "p", "p_>", "s",
                                         "s_>", "", "ts\\", "ts\\_>", "ts\\_h", "k_h", "t_h", "p_h", "h"};
// Several vowels share a symbol (1 and 5 are both "E"), so a vowel number cannot be recovered from
// its symbol.
const char* const kVowelSymbols[21] = {"a", "E", "ja", "jE", "V", "E", "jV", "jE", "o", "wa", "wE",
                                       "wE", "jo", "u", "wV", "wE", "wi", "ju", "M", "M\\i", "i"};
const char* const kFinalSymbols[28] = {"",    "k_}", "k_}", "k_}", "n_}", "n_}", "n_}", "t_}", "l_}", "k_}",
                                       "m_}", "l_}", "l_}", "l_}", "p_}", "l_}", "m_}", "p_}", "p_}", "t_}",
                                       "t_}", "N",   "t_}", "t_}", "k_}", "t_}", "p_}", "t_}"};

// Finals and initials by their number.
enum : uint8_t {
    kG = 1, kGG = 2, kGS = 3, kN = 4, kNJ = 5, kNH = 6, kD = 7, kL = 8, kLG = 9, kLM = 10, kLB = 11,
    kLS = 12, kLT = 13, kLP = 14, kLH = 15, kM = 16, kB = 17, kBS = 18, kS = 19, kSS = 20, kNG = 21,
    kJ = 22, kC = 23, kK = 24, kT = 25, kP = 26, kH = 27,
};
// Initials and finals are numbered separately: the same consonant is 2 as kInitialN but 4 as kN,
// so the two sets must not be mixed.
constexpr uint8_t kInitialG = 0, kInitialN = 2, kInitialM = 6;

// The changes as written: the second syllables and their replacements.
struct PairRow {
    uint8_t final;
    // Paired with `replacements` by position, so an entry added to one list needs its partner at
    // the same place in the other.
    const char* seconds;
    const char* replacements;
    uint8_t newFinal;
};
// Example: 굳 before 이 has final kD, so 이 becomes 지 and newFinal 0 turns 굳 into 구. With 읽 before 어,
// 어 becomes 거 and the final kLG becomes kL, giving 일.
const PairRow kPairRows[] = {
    {kG, "력 로 론 리 립 하 한 해 화 히", "녁 노 논 니 닙 카 칸 캐 콰 키", kGvKeepFinal},
    {kGG, "아 어 에 으 은 을 읍 이 입", "까 꺼 께 끄 끈 끌 끕 끼 낍", 0},
    {kGS, "아 어 에 으 은 을 읍 이 입", "싸 써 쎄 쓰 쓴 쓸 씁 씨 씹", kGvKeepFinal},
    {kN, "란 론 료", "난 논 뇨", kGvKeepFinal},
    {kN, "아 어 에 으 은 을 읍 이 입", "나 너 네 느 는 늘 늡 니 닙", 0},
    {kNJ, "아 어 에 으 은 을 읍 이 입 하 한 히", "자 저 제 즈 즌 즐 즙 지 집 차 찬 치", kGvKeepFinal},
    {kNH, "고 다 던 자 지", "코 타 턴 차 치", kGvKeepFinal},
    {kNH, "아 어 에 으 은 을 읍 이 입", "나 너 네 느 는 늘 늡 니 닙", 0},
    {kD, "이 히", "지 치", 0},
    {kL, "나 난 날 남 냄 넘 네 는", "라 란 랄 람 램 럼 레 른", kGvKeepFinal},
    {kL, "아 어 에 으 은 을 읍 이 입", "라 러 레 르 른 를 릅 리 립", 0},
    {kLG, "아 어 에 으 은 을 읍 이 입", "가 거 게 그 근 글 급 기 깁", kL},
    {kLG, "하 히", "카 키", kGvKeepFinal},
    {kLM, "아 았 어 에 으 은 을 이 입", "마 맛 머 메 므 믄 믈 미 밉", kL},
    {kLB, "아 어 에 으 은 을 읍 이 입 하 히", "바 버 베 브 븐 블 븝 비 빕 파 피", kGvKeepFinal},
    {kLS, "아 어 에 으 은 을 읍 이 입", "싸 써 쎄 쓰 쓴 쓸 씁 씨 씹", kGvKeepFinal},
    {kLT, "나 난 날 남 냄 넘 네 는 아 어 에 으 은 을 읍 이 입", "라 란 랄 람 램 럼 레 른 타 터 테 트 튼 틀 틉 치 칩",
     kGvKeepFinal},
    {kLP, "아 어 에 으 은 을 읍 이 입", "파 퍼 페 프 픈 플 픕 피 핍", kL},
    {kLH, "고 나 난 날 남 냄 넘 네 는 다 던 자 지", "코 라 란 랄 람 램 럼 레 른 타 턴 차 치", kGvKeepFinal},
    {kLH, "아 어 에 으 은 을 읍 이 입", "라 러 레 르 른 를 릅 리 립", 0},
    {kM, "략 력 련 령 로 릉", "냑 녁 년 녕 노 능", kGvKeepFinal},
    {kB, "력 로 론 리", "녁 노 논 니", kGvKeepFinal},
    {kB, "하 학 한 히", "파 팍 판 피", 0},
    {kBS, "아 어 에 으 은 을 읍 이 입", "싸 써 쎄 쓰 쓴 쓸 씁 씨 씹", kGvKeepFinal},
    {kS, "아 어 에 으 은 을 읍 이 입 하 한 할 해", "사 서 세 스 슨 슬 습 시 십 타 탄 탈 태", 0},
    {kSS, "아 어 에 으 은 을 읍 이 입", "싸 써 쎄 쓰 쓴 쓸 씁 씨 씹", 0},
    {kNG, "략 력 련 령 로 릉", "냑 녁 년 녕 노 능", kGvKeepFinal},
    {kJ, "아 어 에 으 은 을 읍 이 입", "자 저 제 즈 즌 즐 즙 지 집", 0},
    {kJ, "하 한 히", "차 찬 치", kGvKeepFinal},
    {kC, "아 어 에 으 은 을 읍 이 입", "차 처 체 츠 츤 츨 츱 치 칩", 0},
    {kT, "아 어 에 으 은 을 읍 이 입 히", "타 터 테 트 튼 틀 틉 치 칩 치", 0},
    {kP, "아 어 에 으 은 을 읍 이 입", "파 퍼 페 프 픈 플 픕 피 핍", 0},
    {kH, "고 다 던 자 지", "코 타 턴 차 치", 0},
};

// The changes that hold before any syllable of some initials.
struct InitialRule {
    uint8_t final;
    uint8_t initials[2];
    // Tells how many entries of `initials` are in use; a 0 there cannot mark an empty slot,
    // because 0 is kInitialG.
    uint8_t count;
    uint8_t newFinal;
};
// These change only the first syllable: 합 before 니 gets final kM and becomes 함, while 니 stays.
const InitialRule kInitialRules[] = {
    {kLG, {kInitialG, 0}, 1, kL},
    {kLB, {kInitialN, kInitialM}, 2, kM},
    {kLP, {kInitialN, kInitialM}, 2, kM},
    {kB, {kInitialN, kInitialM}, 2, kM},
    {kBS, {kInitialN, kInitialM}, 2, kM},
    {kP, {kInitialN, kInitialM}, 2, kM},
};

// The syllables of a space-separated UTF-8 list.
std::vector<uint16_t> Syllables(const char* list)
{
    std::vector<uint16_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(list);
    while (*s) {
        if (*s == ' ') {
            ++s;
            continue;
        }
        uint32_t c = *s++;
        // Decodes a three-byte UTF-8 sequence: 아 is EC 95 84 and gives 0xC544. Testing both
        // following bytes first keeps a cut-off sequence from reading past the terminating zero.
        if (c >= 0xE0 && c < 0xF0 && s[0] && s[1]) {
            c = (c & 0x0F) << 12 | (s[0] & 0x3Fu) << 6 | (s[1] & 0x3Fu);
            s += 2;
        }
        // An unknown character is still added, as kGvNoHangul, so that later entries keep their
        // position against the partner list.
        out.push_back(FindGvHangulByCode(c));
    }
    return out;
}

std::vector<GvHangulPairChange> BuildChanges()
{
    std::vector<GvHangulPairChange> changes;
    for (const PairRow& row : kPairRows) {
        const std::vector<uint16_t> seconds = Syllables(row.seconds);
        const std::vector<uint16_t> replacements = Syllables(row.replacements);
        for (size_t i = 0; i < seconds.size() && i < replacements.size(); ++i)
            changes.push_back({row.final, seconds[i], replacements[i], row.newFinal, {}});
    }
    // Added after the pair rows, so that within one final an exact second syllable is tried before
    // a rule on initials.
    for (const InitialRule& rule : kInitialRules)
        changes.push_back({rule.final, kGvNoHangul, kGvNoHangul, rule.newFinal,
                           std::vector<uint8_t>(rule.initials, rule.initials + rule.count)});
    // The search needs the order by final; the sort must be stable to keep the written order
    // within a final, where the first match wins.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const GvHangulPairChange& a, const GvHangulPairChange& b) { return a.final < b.final; });
    return changes;
}

struct NextVowel {
    char letter;
    const char* syllable;
};
// "e" names 에, whose symbol begins with "E": that row never matches, as
// the table was given.
const NextVowel kNextVowels[] = {{'a', "아"}, {'M', "으"}, {'E', "애"}, {'V', "어"},
                                 {'o', "오"}, {'u', "우"}, {'i', "이"}, {'e', "에"}};

} // namespace

uint16_t GvHangulIndex(uint8_t first, uint8_t second)
{
    if (first < 0xB0 || first > 0xC8 || second < 0xA1 || second > 0xFE) return kGvNoHangul;
    // Each first byte covers 94 syllables: B0 A1 gives 0, and C8 FE gives 24 * 94 + 93 = 2349, the
    // last index.
    return static_cast<uint16_t>((first - 0xB0) * 94 + (second - 0xA1));
}

uint16_t FindGvHangulByCode(uint32_t code)
{
    const GvHangulSyllable* end = kGvHangul + kGvHangulCount;
    // Works because the KS X 1001 order of the syllables is also ascending Unicode order.
    const GvHangulSyllable* it = std::lower_bound(
        kGvHangul, end, code, [](const GvHangulSyllable& s, uint32_t c) { return s.code < c; });
    return it != end && it->code == code ? static_cast<uint16_t>(it - kGvHangul) : kGvNoHangul;
}

uint16_t FindGvHangul(uint8_t initial, uint8_t vowel, uint8_t final)
{
    // Without these limits an excess part would carry into the next one: final 28 would name the
    // next vowel without a final.
    if (initial >= 19 || vowel >= 21 || final >= 28) return kGvNoHangul;
    // Unicode's arithmetic for composed syllables: 닭 has parts 3, 0, 9, so (3 * 21 + 0) * 28 + 9 =
    // 1773, which gives 0xB2ED. The result can still be kGvNoHangul, since KS X 1001 holds only
    // part of these combinations; Pronounce then leaves the first syllable as it was.
    return FindGvHangulByCode(0xAC00u + (initial * 21u + vowel) * 28u + final);
}

std::string GvHangulSymbol(uint16_t index)
{
    if (index >= kGvHangulCount) return std::string();
    const GvHangulSyllable& s = kGvHangul[index];
    // Example: 닭 gives "t" + "a" + "k_}", that is "tak_}".
    return std::string(kInitialSymbols[s.initial]) + kVowelSymbols[s.vowel] + kFinalSymbols[s.final];
}

const char* GvHangulVowelSymbol(uint8_t vowel) { return vowel < 21 ? kVowelSymbols[vowel] : ""; }

bool IsGvHangulLong(uint16_t index)
{
    // The index test comes first, so kGvNoHangul counts as short and never reads the table.
    return index < kGvHangulCount && kGvHangul[index].initial != kGvInitialIeung && kGvHangul[index].final != 0;
}

const std::vector<GvHangulPairChange>& GvHangulPairChanges()
{
    // Built on the first call and not altered afterwards, so the pointers FindGvHangulPairChange
    // returns into it stay valid.
    static const std::vector<GvHangulPairChange> changes = BuildChanges();
    return changes;
}

const GvHangulPairChange* FindGvHangulPairChange(uint16_t first, uint16_t second)
{
    // Rejecting kGvNoHangul as `second` matters: it would otherwise equal the `second` field of
    // every rule on initials.
    if (first >= kGvHangulCount || second >= kGvHangulCount) return nullptr;
    const uint8_t final = kGvHangul[first].final;
    if (final == 0) return nullptr;
    // The changes are ordered by final: look only at those of this one.
    const std::vector<GvHangulPairChange>& changes = GvHangulPairChanges();
    auto it = std::lower_bound(changes.begin(), changes.end(), final,
                               [](const GvHangulPairChange& c, uint8_t f) { return c.final < f; });
    for (; it != changes.end() && it->final == final; ++it) {
        if (it->second == second) return &*it;
        if (it->second == kGvNoHangul &&
            std::find(it->initials.begin(), it->initials.end(), kGvHangul[second].initial) != it->initials.end())
            return &*it;
    }
    return nullptr;
}

uint16_t GvHangulNextVowel(char letter)
{
    // Filled in the order of kNextVowels, so that one position serves both lists in the loop
    // below.
    static const std::vector<uint16_t> syllables = [] {
        std::vector<uint16_t> out;
        for (const NextVowel& v : kNextVowels) out.push_back(Syllables(v.syllable).front());
        return out;
    }();
    for (size_t i = 0; i < syllables.size(); ++i) {
        if (kNextVowels[i].letter == letter) return syllables[i];
    }
    // Reached for vowel symbols beginning with "j" or "w", such as "ja" or "wa"; LendVowel then
    // adds nothing to the note.
    return kGvNoHangul;
}
