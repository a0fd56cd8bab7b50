/*
 * Exercises IniFileSettingsStore against real files in a temporary folder. It covers defaults when
 * the file is missing, reading and editing files in the Windows private-profile style, refusing
 * writes that could not be read back, and colour values round-tripping through
 * FullBrightnessColors. Each test works on one settings.ini path inside nested folders the store
 * must create, and reads the file and its folder back after writes.
 */
#include "TempFolder.h"

#include "lighting/FullBrightnessColors.h"
#include "link/HandleConfig.h"
#include "linux/IniFileSettingsStore.h"
#include "sim/SimTraceSink.h"

#include <gtest/gtest.h>

namespace clitest {
namespace {

class IniFile : public ::testing::Test {
protected:
    std::string Text() const { return TempFolder::ReadFile(file); }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    TempFolder folder;
    std::filesystem::path file = folder / "config/lumivar/settings.ini";
    // Declared after file so that file is already set when the store is constructed, since member
    // order decides initialisation order.
    IniFileSettingsStore store{file};
};

TEST_F(IniFile, MissingFileReadsDefaultsAndTheFirstWriteCreatesItAsTheProgramDoes)
{
    EXPECT_EQ(store.Read(L"hanlde_0", L"maxR", L"dflt", 16), L"dflt");
    EXPECT_FALSE(std::filesystem::exists(file));   // reading creates nothing
    ASSERT_TRUE(store.Write(L"hanlde_0", L"maxR", L"255"));
    // The first write creates the folders and starts the file with a [Settings] header before the
    // new section.
    EXPECT_EQ(Text(), "[Settings]\n[hanlde_0]\nmaxR=255\n");
    ASSERT_TRUE(store.Write(L"hanlde_0", L"maxG", L"7"));
    ASSERT_TRUE(store.Write(L"Settings", L"Language", L"EN"));
    EXPECT_EQ(Text(), "[Settings]\nLanguage=EN\n[hanlde_0]\nmaxR=255\nmaxG=7\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});   // no temporary left
}

TEST_F(IniFile, ReadsAndRewritesAFileOfTheWindowsProgram)
{
    // Written by the private-profile functions: CR LF, blanks, a comment, other sections.
    TempFolder::WriteFile(file, "[Settings]\r\nLanguage=ZH\r\nMinToTray=0\r\n\r\n; mine\r\n"
                                "[HANLDE_1]\r\n  maxR = 12 \r\nmaxG=\"34\"\r\nmaxB=56\r\n\r\n[Other]\r\nx=1\r\n");
    // Section and key names match without regard to case. Spaces around key and value are trimmed,
    // and surrounding double quotes are removed.
    EXPECT_EQ(store.Read(L"hanlde_1", L"MAXR", L"", 16), L"12");
    EXPECT_EQ(store.Read(L"hanlde_1", L"maxG", L"", 16), L"34");
    EXPECT_EQ(store.Read(L"Settings", L"Language", L"", 16), L"ZH");
    EXPECT_EQ(store.Read(L"Other", L"maxB", L"none", 16), L"none");   // keys belong to their section
    // With capacity 2, one character is kept, so "56" reads back as "5".
    EXPECT_EQ(store.Read(L"hanlde_1", L"maxB", L"", 2), L"5");         // cut to capacity - 1

    ASSERT_TRUE(store.Write(L"hanlde_1", L"maxR", L"255"));
    ASSERT_TRUE(store.Write(L"hanlde_1", L"extra", L"1"));
    // Only replaced and added lines change, and they end in a bare LF while untouched lines keep
    // CR LF. The new key goes after the section's last key, before the blank line.
    EXPECT_EQ(Text(), "[Settings]\r\nLanguage=ZH\r\nMinToTray=0\r\n\r\n; mine\r\n"
                      "[HANLDE_1]\r\nmaxR=255\nmaxG=\"34\"\r\nmaxB=56\r\nextra=1\n\r\n[Other]\r\nx=1\r\n");
}

TEST_F(IniFile, DamagedFileReadsWhatItCanAndKeepsItsBytesOnWrite)
{
    static constexpr char kGarbage[] = "\x00\xff\xfe[\x01=\x02\n[hanlde_0\nmaxR\n==\n";
    const std::string garbage(kGarbage, sizeof kGarbage - 1);
    TempFolder::WriteFile(file, garbage + "[hanlde_0]\nmaxR=\xff\xfe");
    // Invalid UTF-8 bytes read as U+FFFD, and the garbage earlier in the file does not stop the
    // later [hanlde_0] from being found.
    EXPECT_EQ(store.Read(L"hanlde_0", L"maxR", L"", 16), L"\uFFFD\uFFFD");
    ASSERT_TRUE(store.Write(L"hanlde_0", L"maxG", L"9"));
    EXPECT_EQ(Text(), garbage + "[hanlde_0]\nmaxR=\xff\xfe\nmaxG=9\n");
    // What goes through the colour reader is reduced to a channel without complaint.
    SimTraceSink trace;
    FullBrightnessColors colors(store);
    ASSERT_TRUE(store.Write(L"hanlde_0", L"maxB", L"300"));
    // maxR's unreadable text becomes 0, maxG stays 9, and maxB's 300 comes out as 44, which is 300
    // minus 256.
    EXPECT_EQ(colors.Read(0, nullptr), (ChannelBytes{0, 9, 44}));
}

TEST_F(IniFile, RefusedWritesLeaveTheFileAsItWas)
{
    TempFolder::WriteFile(file, "[hanlde_0]\nmaxR=1\n");
    for (const auto& [section, key, value] :
         std::vector<std::tuple<std::wstring, std::wstring, std::wstring>>{{L"hanlde_0", L"maxR", L"1\n[x]"},
                                                                           {L"a]b", L"k", L"v"},
                                                                           {L"hanlde_0", L"k=v", L"v"},
                                                                           {L"", L"k", L"v"},
                                                                           // names a read could never find
                                                                           {L" hanlde_0", L"k", L"v"},
                                                                           {L"hanlde_0\t", L"k", L"v"},
                                                                           {L"hanlde_0", L"k ", L"v"},
                                                                           {L"hanlde_0", L" k", L"v"},
                                                                           {L"hanlde_0", L";k", L"v"},
                                                                           {L"hanlde_0", L"[k", L"v"}}) {
        // Each write is refused because it would break the file's structure or use a name a read
        // could not match; the text is then checked to be unchanged.
        EXPECT_FALSE(store.Write(section, key, value)) << section << "/" << key;
    }
    EXPECT_EQ(Text(), "[hanlde_0]\nmaxR=1\n");

    // Too large to be settings: neither read nor replaced.
    const std::string big = "[hanlde_0]\nmaxR=2\n" + std::string(IniFileSettingsStore::kMaxFileBytes, ';');
    TempFolder::WriteFile(file, big);
    EXPECT_EQ(store.Read(L"hanlde_0", L"maxR", L"d", 16), L"d");
    EXPECT_FALSE(store.Write(L"hanlde_0", L"maxR", L"3"));
    EXPECT_EQ(Text().size(), big.size());
}

TEST_F(IniFile, ValuesTheReaderWouldTrimOrUnquoteComeBackAsWritten)
{
    // Edge whitespace, quotes and a lone tab must be stored in a form that the trimming, unquoting
    // reader returns unchanged.
    for (const std::wstring value : {L" 7 ", L"\"7\"", L"'x'", L"\t", L"\"", L"a\"b"}) {
        ASSERT_TRUE(store.Write(L"Settings", L"Language", value));
        EXPECT_EQ(store.Read(L"Settings", L"Language", L"d", 64), value);
    }
}

TEST_F(IniFile, FolderThatCannotBeMadeFailsTheWrite)
{
    TempFolder::WriteFile(folder / "blocker", "a file where the folder should be");
    IniFileSettingsStore blocked(folder / "blocker/settings.ini");
    // The parent path is a regular file, so the folder cannot be made. The write reports failure
    // and the blocking file keeps its contents.
    EXPECT_FALSE(blocked.Write(L"hanlde_0", L"maxR", L"2"));
    EXPECT_EQ(blocked.Read(L"hanlde_0", L"maxR", L"d", 16), L"d");
    EXPECT_EQ(TempFolder::ReadFile(folder / "blocker"), "a file where the folder should be");
}

TEST_F(IniFile, ColoursRoundTripUnderTheProgramsSectionNames)
{
    SimTraceSink trace;
    FullBrightnessColors colors(store);
    colors.Write(1, {255, 0, 172});
    // Each channel is written in decimal under maxR, maxG and maxB in section hanlde_<location>,
    // and a fresh store on the same file reads the bytes back.
    EXPECT_EQ(Text(), "[Settings]\n[hanlde_1]\nmaxR=255\nmaxG=0\nmaxB=172\n");
    IniFileSettingsStore again(file);
    FullBrightnessColors reread(again);
    EXPECT_EQ(reread.Read(1, nullptr), (ChannelBytes{255, 0, 172}));
}

}  // namespace
}  // namespace clitest
