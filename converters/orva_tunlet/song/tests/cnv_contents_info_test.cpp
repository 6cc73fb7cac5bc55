/*
 * Checks the converter's contents information on the two paths that fill it: a reset by class, and
 * a copy from the program's record of the same name at global scope. Both must end with class 0
 * and type 0xF0, whatever class went in. Each test builds its own objects, so the tests share no
 * state and can run in any order.
 */
#include "converters/orva_tunlet/song/cnv_contents_info.h"

#include <gtest/gtest.h>

#include <string>

using CnvInfo = orva_cnv::CContentsInfo;

TEST(CnvContentsInfo, EveryClassResetsToATunletSong)
{
    for (int contentsClass : {0, 1, 3, 4, 5, 6}) {
        CnvInfo info;
        // A non-zero status goes in first, so the 0 expected below must come from SetDefaults and
        // not from a fresh object.
        info.SetCopyStatus(0x33);
        info.SetDefaults(contentsClass);
        EXPECT_EQ(info.GetContentsType(), 0xF0) << contentsClass;
        EXPECT_EQ(info.GetCodeType(), 0) << contentsClass;
        EXPECT_EQ(info.GetCopyStatus(), 0) << contentsClass;
        EXPECT_EQ(info.GetContentsClass(), 0) << contentsClass;
        EXPECT_EQ(info.GetTextCodeType(), 0xFF) << contentsClass;
        EXPECT_EQ(info.GetCopyCount(), 0) << contentsClass;
    }
    // The class's own defaults stay where the library does not override them.
    CnvInfo info;
    info.SetDefaults(5);
    EXPECT_EQ(info.GetEditStatus(), 0xF8);
    EXPECT_EQ(info.GetTexts().GetLanguage(), "JP");
}

TEST(CnvContentsInfo, CopyMakesATunletSongAndResetsTheGvValue)
{
    ::CContentsInfo other;
    // Class 4 and type 0x34 differ from the expected 0 and 0xF0, so a plain field-by-field copy
    // would fail here.
    other.SetContentsClass(4);
    other.SetContentsType(0x34);
    other.SetFurtherStatus(2);
    other.SetCodeType(1);
    other.SetTextCodeType(0x23);
    other.SetCopyStatus(0xFD);
    other.SetCopyCount(3);
    other.SetEditStatus(0xF9);
    other.SetDvValue(1);
    other.SetLcFirst('E');
    other.SetLcSecond('N');
    other.SetCopyrightFlag(1);
    other.SetTunletInfo("tunlet");

    CnvInfo info;
    EXPECT_EQ(info.CopyFrom(other, 0), 1);
    EXPECT_EQ(info.GetContentsClass(), 0);
    EXPECT_EQ(info.GetContentsType(), 0xF0);
    EXPECT_EQ(info.GetFurtherStatus(), 0xFF);
    EXPECT_EQ(info.GetGvValue(), 0xFF);
    EXPECT_EQ(info.GetCodeType(), 1);
    EXPECT_EQ(info.GetTextCodeType(), 0x23);
    EXPECT_EQ(info.GetCopyStatus(), 0xFD);
    EXPECT_EQ(info.GetCopyCount(), 3);
    EXPECT_EQ(info.GetEditStatus(), 0xF9);
    EXPECT_EQ(info.GetDvValue(), 1);
    EXPECT_EQ(info.GetLcFirst(), 'E');
    EXPECT_EQ(info.GetLcSecond(), 'N');
    EXPECT_EQ(info.GetStatusByte(2), 0); // the copyright flag, stored inverted
    EXPECT_EQ(info.GetTunletInfo(), "tunlet");
}

TEST(CnvContentsInfo, CopyCutsTheTextsButNotTheSignatureStrings)
{
    ::CContentsInfo other;
    const std::string longText(300, 'v');
    other.SetVendorName(longText);
    // Signature strings take another path than the vendor name: the same 300 characters come back
    // whole here, but as 255 there.
    other.SetString(0, longText);
    other.SetString(2, "Qv19AB");

    CnvInfo info;
    info.CopyFrom(other, 5);
    // The program's setter already cut the source; the copy keeps 255.
    EXPECT_EQ(info.GetVendorName(), std::string(255, 'v'));
    EXPECT_EQ(info.GetSignatureText(0), longText);
    EXPECT_EQ(info.GetSignatureText(2), "Qv19AB");
}

TEST(CnvContentsInfo, CopyOfItselfKeepsItsFields)
{
    CnvInfo info;
    info.SetVendorName("maker");
    info.SetSignatureText(0, "Qv1900");
    // Source and target are one object, so a copy that cleared its target before reading would
    // lose both strings.
    info.CopyFrom(info, 0);
    EXPECT_EQ(info.GetVendorName(), "maker");
    EXPECT_EQ(info.GetSignatureText(0), "Qv1900");
}
