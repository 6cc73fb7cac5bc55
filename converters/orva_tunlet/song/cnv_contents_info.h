#pragma once
// The converter libraries' contents-information record. It is the program's
// record with three differences that make every song passing through a
// library a Tunlet song: the defaults of every contents class carry contents
// type 0xF0, code type 0 and copy status 0; a copy always ends with contents
// class 0 and type 0xF0; and a copy leaves the GV value (the further status
// byte) at its reset value 0xFF. In the libraries the first and third string
// of the string array hold the creator-signature texts A0 and A2.
//
// It lives in namespace orva_cnv, so a converter library can hold both this
// record and the program's one without a clash of names.
#include "converters/orva_tunlet/orva_chip.h"
#include "core/document/contents_info.h"

namespace orva_cnv {

class CContentsInfo : public ::CContentsInfo {
public:
    static constexpr uint8_t kTunletType = 0xF0;

    // Empty texts, language "JP", then SetDefaults(0).
    CContentsInfo();
    CContentsInfo(const CContentsInfo&) = default;
    CContentsInfo& operator=(const CContentsInfo&) = default;
    ~CContentsInfo() override = default;

    // The program's defaults of the class, then contents type 0xF0, code
    // type 0 and copy status 0 whatever the class.
    void SetDefaults(int contentsClass);
    // SetDefaults(contentsClass), then every field of other (the nine texts
    // through their setters, cut to 255 bytes; the signature strings uncut),
    // then contents class 0 and type 0xF0. The GV value stays 0xFF. Returns 1.
    int CopyFrom(const ::CContentsInfo& other, int contentsClass);

    // The creator-signature texts: n = 0 for A0, 2 for A2.
    const std::string& GetSignatureText(int n) const { return GetString(n); }
    void SetSignatureText(int n, std::string_view text) { SetString(n, text); }
    // The GV value of the optional data, 0xFF when none was read.
    uint8_t GetGvValue() const { return GetFurtherStatus(); }

    // The chip generation the contents type stands for, by the build's rule:
    // below 0x30 both builds give the low nibble + 1; from 0x30 on the ZR-3
    // build gives 3, the ZR-5 build the program's rule (5 for the Tunlet
    // type).
    int GetContentsTypeCode(const COrvaChipParams& chip = kBuildChip) const;
};

} // namespace orva_cnv
