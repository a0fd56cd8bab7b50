/*
 * Drives the simulated lighting controller through its boot-loader upgrade path over the host link
 * and checks what it reports and keeps. The fixture's helpers run in order: EnterUpgradeCode
 * restarts into the boot loader, Download sends begin, CRC-checked blocks and end, and
 * RestartToNormal leaves it again. Tests steer faults through the controller's hooks (a corrupted
 * block, a refused end, a boot loader that stays) and read results from its accessors and from the
 * reply frames the host collects.
 */
#include "SimControllerHarness.h"

#include "firmware/Crc16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace simtest;

TEST(Crc16Arc, MatchesTheCheckValues)
{
    const std::string digits = "123456789";
    const std::string abc = "abc";
    // "123456789" giving 0xBB3D is the well-known CRC-16/ARC check value; an empty input leaves
    // the initial value 0.
    EXPECT_EQ(Crc16Arc(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xBB3D);
    EXPECT_EQ(Crc16Arc(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), 0x9738);
    EXPECT_EQ(Crc16Arc(nullptr, 0), 0x0000);
}

Bytes Block(const Bytes& data)
{
    Bytes block = data;
    const uint16_t crc = Crc16Arc(data.data(), data.size());
    // The CRC goes after the data, high byte first: "abc" becomes 'a' 'b' 'c' 0x97 0x38.
    block.push_back(static_cast<uint8_t>(crc >> 8));
    block.push_back(static_cast<uint8_t>(crc & 0xFF));
    return block;
}

Bytes Image(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class SimUpgradeTest : public ::testing::Test {
protected:
    SimClock clock;
    SimLightingController controller{clock};
    Host host{controller};

    void EnterUpgradeCode()
    {
        Set(controller, 0x02, {0x00, 0x10});
        ASSERT_FALSE(controller.Present());
        // Checks the boundary: the controller must still be absent 1 ms before 2000 ms of
        // simulated time and back exactly at 2000.
        clock.Advance(1999);
        ASSERT_FALSE(controller.Present());
        clock.Advance(1);
        ASSERT_TRUE(controller.Present());
        ASSERT_TRUE(controller.InUpgradeCode());
    }

    void Download(const Bytes& image, size_t blockData)
    {
        Set(controller, 0x82, {0x10});
        int reports = 0;
        // Draining the begin acknowledgement leaves the end-of-download reply as the only data a
        // test reads after Download.
        TakeArrivedData(host, &reports);
        EXPECT_EQ(reports, 1);   // the begin command is acknowledged with one report
        for (size_t at = 0; at < image.size(); at += blockData) {
            // The last block takes the rest: a 150-byte image goes out as 62, 62 and 26 data
            // bytes; 62 plus the two CRC bytes make 64, the maxPayload the info reply reports.
            const size_t n = std::min(blockData, image.size() - at);
            Set(controller, 0x83, Block(Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                                              image.begin() + static_cast<std::ptrdiff_t>(at + n))));
        }
        Set(controller, 0x84, {0x10});
    }

    void RestartToNormal()
    {
        Set(controller, 0xFF, {0x10});
        ASSERT_FALSE(controller.Present());
        clock.Advance(300);
        ASSERT_TRUE(controller.Present());
        ASSERT_FALSE(controller.InUpgradeCode());
    }

    // A reply frame as the boot loader sends it, written out byte by byte.
    static Bytes Reply(uint8_t command, const Bytes& payload)
    {
        // The payload length is a single byte, so a payload over 255 bytes would be cut to its low
        // byte.
        Bytes frame{0xFF, 0xAA, 0x00, 0x02, 0x00, 0x01, command, 0x00, static_cast<uint8_t>(payload.size())};
        frame.insert(frame.end(), payload.begin(), payload.end());
        frame.push_back(0xFF);
        frame.push_back(0x55);
        return frame;
    }

    std::string Version()
    {
        Get(controller, 0x01, {0x00});
        Bytes text;
        if (!TakeReply(host, text)) return "<no reply>";
        // The version text ends at the first zero byte, or at the end of the reply when there is
        // none.
        return std::string(text.begin(), std::find(text.begin(), text.end(), 0));
    }
};

TEST_F(SimUpgradeTest, ReportsTheUpgradeFlagWhileItsUpgradeCodeRuns)
{
    EnterUpgradeCode();
    Get(controller, 0x00);
    Bytes info;
    ASSERT_TRUE(TakeReply(host, info));
    ASSERT_EQ(info.size(), 18u);
    EXPECT_EQ(info[0], 0x80);
    EXPECT_EQ(info[1], 0x00);
    // maxPayload sits at bytes 4 and 5, high byte first: 0x00 0x40 is 64.
    EXPECT_EQ((Bytes{info.begin() + 4, info.begin() + 6}), (Bytes{0x00, 0x40}));   // maxPayload
}

TEST_F(SimUpgradeTest, AdoptsAnImageWhoseBlocksCheckOutAndTakesItsVersion)
{
    EXPECT_EQ(Version(), "1.0.3");
    const Bytes image = Image(std::string(100, 'x') + SimLightingController::kImageVersionTag + "2.1.0\n" +
                              std::string(40, 'y'));
    EnterUpgradeCode();
    Download(image, 62);
    EXPECT_FALSE(controller.UpgradeFailed());
    RestartToNormal();

    EXPECT_EQ(controller.WrittenImage(), image);
    EXPECT_EQ(controller.UpgradeCount(), 1);
    // The version is taken from the text after the tag, without the newline that follows it.
    EXPECT_EQ(Version(), "2.1.0");
}

TEST_F(SimUpgradeTest, BlockWithABadCrcFailsTheDownload)
{
    const Bytes image = Image(std::string(SimLightingController::kImageVersionTag) + "9.9.9" + std::string(200, 'z'));
    EnterUpgradeCode();
    controller.CorruptNextBlock();
    Download(image, 62);
    EXPECT_TRUE(controller.UpgradeFailed());
    // Reading the failure reply here also empties the host, so the next Download sees only its own
    // begin acknowledgement.
    EXPECT_EQ(TakeArrivedData(host), Reply(0x84, {SimLightingController::kStatusBadBlock}));

    // The download erased the firmware: a restart ends in the boot loader again.
    Set(controller, 0xFF, {0x10});
    clock.Advance(300);
    ASSERT_TRUE(controller.Present());
    EXPECT_TRUE(controller.InUpgradeCode());
    EXPECT_FALSE(controller.ApplicationValid());
    EXPECT_EQ(controller.UpgradeCount(), 0);

    // A whole image afterwards brings it back.
    Download(Image(std::string(SimLightingController::kImageVersionTag) + "9.9.9"), 62);
    RestartToNormal();
    EXPECT_EQ(Version(), "9.9.9");
}

TEST_F(SimUpgradeTest, RefusedEndOfDownloadOrAStubbornBootLoaderKeepsTheUpgradeCode)
{
    EnterUpgradeCode();
    controller.RefuseEndOfDownload();
    Download(Image("image"), 62);
    EXPECT_EQ(TakeArrivedData(host), Reply(0x84, {SimLightingController::kStatusRefused}));
    Set(controller, 0xFF, {0x10});
    clock.Advance(300);
    EXPECT_TRUE(controller.InUpgradeCode());

    controller.KeepUpgradeCode(true);
    // The first restart left the boot loader running, so this download goes straight in.
    Download(Image("image"), 62);
    EXPECT_EQ(TakeArrivedData(host), Reply(0x84, {SimLightingController::kStatusOk}));
    Set(controller, 0xFF, {0x10});
    clock.Advance(300);
    EXPECT_TRUE(controller.InUpgradeCode());
    EXPECT_EQ(controller.UpgradeCount(), 0);
}

TEST_F(SimUpgradeTest, BlockWithItsCrcBytesSwappedFails)
{
    EnterUpgradeCode();
    Set(controller, 0x82, {0x10});
    Bytes block = Block(Image("abc"));
    EXPECT_EQ((Bytes{block.end() - 2, block.end()}), (Bytes{0x97, 0x38}));
    // Bytes 3 and 4 are the two CRC bytes (0x97, 0x38); swapped, they form 0x3897, which must not
    // match.
    std::swap(block[3], block[4]);
    Set(controller, 0x83, block);
    EXPECT_TRUE(controller.UpgradeFailed());
}

TEST_F(SimUpgradeTest, ImageWithoutVersionTagKeepsTheVersion)
{
    EnterUpgradeCode();
    Download(Image("plain image"), 62);
    RestartToNormal();
    EXPECT_EQ(controller.UpgradeCount(), 1);
    // The image is still adopted and counted, but with no tag the version stays 1.0.3.
    EXPECT_EQ(Version(), "1.0.3");
}

TEST_F(SimUpgradeTest, RestartLeftInUpgradeCodeReturnsToNormalFirmware)
{
    EnterUpgradeCode();
    RestartToNormal();
    EXPECT_EQ(controller.UpgradeCount(), 0);
}

}  // namespace
