/*
 * Runs the command-line tool end to end against a simulated lighting controller on a simulated HID
 * bus. Each test sets up controller state and stored colours, runs one or more commands through
 * the fixture's Run, and then checks several results: the exit code, the output and error text,
 * the set requests sent, the recorded pauses, the controller's location records and the stored
 * full-brightness colours. Forget is called between runs so that later checks see only the latest
 * command's sends. The firmware fixtures add a temporary image file and a controller that can be
 * left in its upgrade code. The last group feeds block reads that arrive lost or broken.
 */
#include "CliStack.h"
#include "MiniJson.h"

#include "lighting/LightingModes.h"
#include "link/HidRaw.h"
#include "sim/StandInHidServices.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace clitest {
namespace {

// Command codes of set requests, compared with the codes the fixture records from each run.
constexpr uint8_t kSetOnOff = 0x03;
constexpr uint8_t kSetColor = 0x04;
constexpr uint8_t kSetElementMask = 0x06;
constexpr uint8_t kSetEffect = 0x08;
constexpr uint8_t kSetModeLock = 0x0B;

// Checks messages by fragment, so each test pins only the part of the text it names.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A controller the window would see after the first connect: set up, 2D mode locked.
class CliCommands : public CliStack {};

// ---------------------------------------------------------------------------
// status

TEST_F(CliCommands, StatusJsonDescribesTheControllerAndSendsNothingThatChangesIt)
{
    // Location 1 gets a WINK record and a stored green. Location 0 keeps the configured defaults
    // and has no stored colour, which the JSON must show as null.
    SimControllerState state = SimControllerState::Configured();
    state.version = "2.1.0";
    state.locations[0][1].record = {4, 0, 0xBB, 0x80, 0, 100, 0x80, 0, 95, 0, 95};   // WINK, green at level 3
    state.locations[0][1].record[6] = 0x80;
    controller.SetState(state);
    Store(1, L"0", L"255", L"0");

    // The error stream is printed on failure to show why the command stopped.
    ASSERT_EQ(Run({"status", "--json"}), kExitOk) << err.str();
    const auto json = minijson::Parse(out.str());
    ASSERT_TRUE(json) << out.str();
    EXPECT_EQ((*json)["schema"].number, 1);
    EXPECT_TRUE((*json)["controller"]["found"].boolean);
    EXPECT_EQ((*json)["controller"]["version"].text, "2.1.0");
    EXPECT_FALSE((*json)["controller"]["upgradeMode"].boolean);
    EXPECT_TRUE((*json)["allOn"].boolean);
    const auto& locations = (*json)["locations"].items;
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0]["name"].text, "BRYMO LOGO");
    EXPECT_EQ(locations[0]["mode"].text, "STATIC");
    EXPECT_EQ(locations[0]["level"].number, 8);
    EXPECT_EQ(locations[0]["color"].text, "#0000FF");
    EXPECT_EQ(locations[0]["storedColor"].kind, minijson::Value::Kind::kNull);
    EXPECT_EQ(locations[1]["name"].text, "EDGE LED");
    EXPECT_TRUE(locations[1]["on"].boolean);
    EXPECT_EQ(locations[1]["mode"].text, "WINK");
    EXPECT_EQ(locations[1]["modeCode"].number, 4);
    EXPECT_EQ(locations[1]["level"].number, 3);
    EXPECT_EQ(locations[1]["brightness"].number, 95);
    // The shown colour is the stored green scaled by the brightness: 255 * 95 / 255 = 95, hex 5F,
    // giving #005F00. storedColor keeps the full #00FF00.
    EXPECT_EQ(locations[1]["color"].text, "#005F00");
    EXPECT_EQ(locations[1]["storedColor"].text, "#00FF00");

    EXPECT_TRUE(Sets().empty());   // no mode lock, no reset: status only reads
    // Status must not create a stored colour for a location that had none.
    EXPECT_FALSE(settings.Has(FullBrightnessColors::SectionName(0), L"maxR"));
}

TEST_F(CliCommands, StatusJsonStaysValidWhateverTheVersionBytes)
{
    SimControllerState state = SimControllerState::Configured();
    // The version holds a quote, a backslash, a control byte and a high byte. The JSON writer has
    // to escape these for the output to parse at all.
    state.version = std::string("1\"\\\x01\xff", 5);
    controller.SetState(state);
    ASSERT_EQ(Run({"status", "--json"}), kExitOk);
    const auto json = minijson::Parse(out.str());
    ASSERT_TRUE(json) << out.str();
    // Only the first four bytes must come back unchanged. How the final high byte is written is
    // left to the writer.
    EXPECT_EQ((*json)["controller"]["version"].text.substr(0, 4), std::string("1\"\\\x01", 4));
}

TEST_F(CliCommands, StatusInTextShowsOnlyPrintableCharactersOfTheVersion)
{
    SimControllerState state = SimControllerState::Configured();
    state.versionLength = 24;
    state.version = "1\x1b]0;pwn\x07\x1b[2J\xc2\x9b" "2";   // retitle, clear, 8-bit CSI
    controller.SetState(state);
    ASSERT_EQ(Run({"status"}), kExitOk);
    const std::string first = out.str().substr(0, out.str().find('\n'));
    EXPECT_EQ(first, "Controller: found, firmware V 1?]0;pwn??[2J?2");
}

TEST_F(CliCommands, StatusInTextNamesModesLevelsAndColours)
{
    ASSERT_EQ(Run({"status"}), kExitOk);
    // With no stored colours, both locations show the configured defaults, and the text names the
    // colour after its hex value.
    EXPECT_EQ(out.str(), "Controller: found, firmware V 1.0.3\n"
                         "Location 0 (BRYMO LOGO): on, STATIC, level 8, colour #0000FF (blue)\n"
                         "Location 1 (EDGE LED): on, STATIC, level 8, colour #0000FF (blue)\n");
}

// ---------------------------------------------------------------------------
// set: what the window's apply steps send, with their pauses

TEST_F(CliCommands, SetModeAndColourSendsWhatThePanelClicksSendForEachLocation)
{
    ASSERT_EQ(Run({"set", "--mode", "BREATHE", "--color", "blue"}), kExitOk) << err.str();
    const Sent sets = Sets();
    // The window's connection first locks 2D mode; then per location the mode click and
    // the plate's blue, each applied on its own.
    ASSERT_EQ(SetCommands(), (std::vector<uint8_t>{kSetModeLock, kSetEffect, kSetColor, kSetEffect, kSetColor}));
    // The two effect requests differ only in their first byte: 0 for location 0 and 1 for location
    // 1.
    EXPECT_EQ(sets[1].second, (Bytes{0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x14}));
    EXPECT_EQ(sets[3].second, (Bytes{0x01, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x14}));
    // One 200 ms pause follows each of the four per-location requests. The connection's mode lock
    // adds none here.
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{200, 200, 200, 200}));
    for (size_t i = 0; i < 2; ++i) {
        const SimLocationRecord r = controller.Location(i);
        EXPECT_EQ(r.Mode(), 1);
        EXPECT_EQ(r.Timing1(), 48000);
        EXPECT_EQ(r.Timing2(), 20);
        EXPECT_EQ((std::array<uint8_t, 3>{r.Red(), r.Green(), r.Blue()}), (std::array<uint8_t, 3>{0, 0, 255}));
    }
    // Naming a colour stores it as the full-brightness value of every location touched, here
    // blue's 255 for location 1.
    EXPECT_EQ(Stored(1, L"maxB"), L"255");
}

TEST_F(CliCommands, SetLevelOfOneLocationScalesItsStoredColourAndLeavesTheOtherAlone)
{
    Store(1, L"255", L"128", L"0");
    // Only location 1 is named, so only its records change. Level 3 maps to brightness 95.
    ASSERT_EQ(Run({"set", "--location", "1", "--level", "3"}), kExitOk) << err.str();
    const Sent sets = Sets();
    ASSERT_EQ(SetCommands(), (std::vector<uint8_t>{kSetModeLock, kSetEffect, kSetColor, kSetEffect}));
    EXPECT_EQ(sets[1].second, (Bytes{0x01, 0x08, 0x5F}));   // brightness 95
    const SimLocationRecord edge = controller.Location(1);
    EXPECT_EQ(edge.Brightness(), 95);
    // The sent colour is the stored 255,128,0 scaled by 95/255 and truncated: 128 * 95 / 255 =
    // 47.7 gives 47.
    EXPECT_EQ((std::array<uint8_t, 3>{edge.Red(), edge.Green(), edge.Blue()}), (std::array<uint8_t, 3>{95, 47, 0}));
    // Location 0 was not named, so its brightness stays at the configured 255.
    EXPECT_EQ(controller.Location(0).Brightness(), 255);
    EXPECT_EQ(Stored(1, L"maxG"), L"128");   // the stored colour keeps its full brightness
}

TEST_F(CliCommands, SetColourNumberIsStoredExactlyAndSentAtTheLevel)
{
    // The --name=value form is accepted as well as a separate value.
    ASSERT_EQ(Run({"set", "--location=0", "--level=4", "--color=#ff8000"}), kExitOk) << err.str();
    EXPECT_EQ(Stored(0, L"maxR"), L"255");
    EXPECT_EQ(Stored(0, L"maxG"), L"128");
    EXPECT_EQ(Stored(0, L"maxB"), L"0");
    const SimLocationRecord logo = controller.Location(0);
    // Level 4 gives brightness 127, and 255,128,0 scaled by 127/255 becomes 127,63,0 after
    // truncation (128 * 127 / 255 = 63.75).
    EXPECT_EQ(logo.Brightness(), 127);
    EXPECT_EQ((std::array<uint8_t, 3>{logo.Red(), logo.Green(), logo.Blue()}),
              (std::array<uint8_t, 3>{127, 63, 0}));
}

TEST_F(CliCommands, SwitchingAllOffSendsTheOnOffStepAndThenRefusesLookChanges)
{
    ASSERT_EQ(Run({"set", "--off"}), kExitOk) << err.str();
    // Off (0x80 | 0) for location 0, twice, then for location 1; no colour for unlit ones.
    EXPECT_EQ(Sets(), (Sent{{kSetModeLock, {0x01, 0x00}},
                            {kSetOnOff, {0x80, 0x00, 0x00}}, {kSetOnOff, {0x80, 0x00, 0x00}},
                            {kSetOnOff, {0x80, 0x00, 0x01}}, {kSetOnOff, {0x80, 0x00, 0x01}}}));
    // The four on-off requests are paced 100 ms apart, and one 200 ms pause closes the step.
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 100, 100, 200}));
    EXPECT_FALSE(controller.Location(0).On());
    EXPECT_FALSE(controller.Location(1).On());

    // Refused as the lights are, before anything is sent: not even the connection's lock.
    // The arguments are fine (2 is for those); the change is refused (1).
    for (const char* mode : {"CYCLE", "FADE"}) {
        // Drops the earlier run's records so the empty check below covers this run alone.
        Forget();
        EXPECT_EQ(Run({"set", "--mode", mode}), kExitFailed) << mode;
        EXPECT_TRUE(Contains(err.str(), "lights are off")) << err.str();
        EXPECT_TRUE(SetCommands().empty()) << mode;
    }
    // Arguments that contradict each other are bad arguments, whatever the lights.
    Forget();
    // This is rejected as usage whatever the lights are, before any state is read.
    EXPECT_EQ(Run({"set", "--off", "--level", "3"}), kExitUsage);
    EXPECT_TRUE(SetCommands().empty());

    Forget();
    // Switching on together with a mode is allowed. CYCLE leaves mode 3 in the record, which the
    // colour check below relies on.
    ASSERT_EQ(Run({"set", "--on", "--mode", "CYCLE"}), kExitOk) << err.str();
    EXPECT_TRUE(controller.Location(1).On());
    EXPECT_EQ(controller.Location(1).Mode(), 3);

    // A colour for the mode the controller runs, which takes none: refused the same way.
    Forget();
    // The controller still runs CYCLE from the run above, so a colour alone is refused as
    // kExitFailed, not as bad arguments.
    EXPECT_EQ(Run({"set", "--color", "red"}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "takes no colour")) << err.str();
    EXPECT_TRUE(SetCommands().empty());
}

TEST_F(CliCommands, OneLocationOffStillSendsTheWholeOnOffStep)
{
    // Only location 1 goes off, but the on-off requests still cover both locations.
    ASSERT_EQ(Run({"set", "--location", "1", "--off"}), kExitOk) << err.str();
    EXPECT_TRUE(controller.Location(0).On());
    EXPECT_FALSE(controller.Location(1).On());
    // Location 0 stays lit, so the step sends its colour again.
    EXPECT_EQ(SetCommands(), (std::vector<uint8_t>{kSetModeLock, kSetOnOff, kSetOnOff, kSetColor, kSetOnOff, kSetOnOff}));
}

TEST_F(CliCommands, RefusedValuesSendNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each case is wrong in its arguments alone, so each must end with kExitUsage and send
    // nothing, not even the connection's mode lock. The last case differs from the refused colour
    // above: there the conflict was with the controller's mode, here it is within the arguments.
    const Case cases[] = {
        {{"set", "--level", "9"}, "out of range"},
        {{"set", "--level", "0"}, "out of range"},
        {{"set", "--level", "3x"}, "out of range"},
        {{"set", "--location", "2", "--on"}, "out of range"},
        {{"set", "--mode", "DISCO"}, "unknown mode"},
        {{"set", "--color", "#12345"}, "unknown colour"},
        {{"set", "--color", "#GG0000"}, "unknown colour"},
        {{"set", "--on", "--off"}, "not both"},
        {{"set"}, "at least one"},
        {{"set", "--mode"}, "needs a value"},
        {{"status", "--colour", "red"}, "unknown option"},
        {{"firmware"}, "needs a FILE"},
        {{"flash"}, "unknown command"},
        {{"set", "--mode", "FADE", "--color", "red"}, "takes no colour"},
    };
    for (const Case& c : cases) {
        Forget();
        // The last argument labels a failing case in the test output.
        EXPECT_EQ(Run(c.arguments), kExitUsage) << c.arguments.back();
        EXPECT_TRUE(Contains(err.str(), c.message)) << c.arguments.back() << ": " << err.str();
        EXPECT_TRUE(SetCommands().empty()) << c.arguments.back();
    }
}

TEST_F(CliCommands, ControllerThatRefusesASetIsReported)
{
    // The controller stops answering after the connection: no command gets through.
    ASSERT_EQ(Run({"status"}), kExitOk);
    // Drops the status run's records so only the runs below are checked.
    Forget();
    controller.Remove();
    // While the controller is removed, the set cannot reach it and ends with kExitNoController.
    EXPECT_EQ(Run({"set", "--mode", "SLIDE"}), kExitNoController);
    controller.Return();
    EXPECT_EQ(Run({"set", "--mode", "SLIDE"}), kExitOk) << err.str();
    // Once the controller is back, the same command works; SLIDE leaves mode 5 in location 0.
    EXPECT_EQ(controller.Location(0).Mode(), 5);
}

// ---------------------------------------------------------------------------
// reset, apply-saved

TEST_F(CliCommands, ResetSendsTheDefaultsPerLocationAndStoresBlue)
{
    Store(0, L"255", L"0", L"0");
    // RAINBOW is set first, so reset has a changed mode to put back.
    ASSERT_EQ(Run({"set", "--mode", "RAINBOW"}), kExitOk);
    Forget();
    ASSERT_EQ(Run({"reset"}), kExitOk) << err.str();
    // After one mode lock for the connection, each location gets an element mask, two on-off
    // requests, a colour and an effect.
    const std::vector<uint8_t> perLocation = {kSetElementMask, kSetOnOff, kSetOnOff, kSetColor, kSetEffect};
    std::vector<uint8_t> expected = {kSetModeLock};
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), perLocation.begin(), perLocation.end());
    EXPECT_EQ(SetCommands(), expected);
    // Four pauses per location, 100, 100, 200 and 200 ms, for its five requests.
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 200, 200, 100, 100, 200, 200}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(controller.Location(i).Mode(), 0);
        EXPECT_EQ(controller.Location(i).Blue(), 255);
    }
    // Reset overwrites location 0's stored red with blue.
    EXPECT_EQ(Stored(0, L"maxR"), L"0");
    EXPECT_EQ(Stored(0, L"maxB"), L"255");
}

TEST_F(CliCommands, FactoryControllerIsSetUpByTheFirstCommandAsTheWindowDoes)
{
    controller.SetState(SimControllerState::Factory());
    ASSERT_EQ(Run({"set", "--level", "8"}), kExitOk) << err.str();
    const std::vector<uint8_t> codes = SetCommands();
    // The factory state lacks the setup done on first connect, so the element mask goes out once
    // per location before the level is applied.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kSetElementMask), 2);
    EXPECT_EQ(controller.Location(1).mask, (std::vector<uint8_t>{0xFF, 0x03}));
}

TEST_F(CliCommands, ApplySavedSendsEachStoredColourAtItsLevel)
{
    Store(0, L"255", L"0", L"172");   // pink
    Store(1, L"0", L"255", L"0");
    SimControllerState state = SimControllerState::Configured();
    // Only location 1's brightness changes, to 63. Location 0 keeps its configured full
    // brightness.
    state.locations[0][1].record[10] = 63;   // level 2
    controller.SetState(state);

    ASSERT_EQ(Run({"apply-saved"}), kExitOk) << err.str();
    EXPECT_EQ(SetCommands(), (std::vector<uint8_t>{kSetModeLock, kSetColor, kSetColor}));
    const SimLocationRecord logo = controller.Location(0);
    const SimLocationRecord edge = controller.Location(1);
    // Location 0 is at full brightness, so its pink goes out as stored.
    EXPECT_EQ((std::array<uint8_t, 3>{logo.Red(), logo.Green(), logo.Blue()}), (std::array<uint8_t, 3>{255, 0, 172}));
    // Location 1's stored green 255 is scaled by 63/255 to 63.
    EXPECT_EQ((std::array<uint8_t, 3>{edge.Red(), edge.Green(), edge.Blue()}), (std::array<uint8_t, 3>{0, 63, 0}));
    // Applying only sends colours; the stored value keeps its full brightness.
    EXPECT_EQ(Stored(1, L"maxG"), L"255");
    // The output names each location's stored colour by hex and by colour name.
    EXPECT_TRUE(Contains(out.str(), "Location 0 (BRYMO LOGO): #FF00AC (pink)")) << out.str();
}

TEST_F(CliCommands, ApplySavedWithTheLightsOffSendsNoColour)
{
    ASSERT_EQ(Run({"set", "--off"}), kExitOk);
    Forget();
    ASSERT_EQ(Run({"apply-saved"}), kExitOk);
    // With every location off, only the connection's mode lock goes out and no colour is sent.
    EXPECT_EQ(SetCommands(), (std::vector<uint8_t>{kSetModeLock}));
    EXPECT_TRUE(Contains(out.str(), "nothing to restore"));
}

// ---------------------------------------------------------------------------
// Why there is no controller

// The bus as a system without the udev rule shows it: the nodes are there, opening them is not allowed.
class DeniedHid final : public NoHidServices {
public:
    // Wraps another HID service and uses it only for enumeration.
    explicit DeniedHid(HidServices& inner) : inner_(inner) {}
    // Passes enumeration through, so the controller is still listed as present.
    std::vector<HidInterfaceInfo> Enumerate(uint16_t vendor, uint16_t product) override
    {
        return inner_.Enumerate(vendor, product);
    }
    Handle Open(const std::wstring&, bool, HidResult& result) override
    {
        // Every open is reported as denied, which the tool must tell apart from a missing or busy
        // controller.
        result = HidResult::kAccessDenied;
        return kNoHandle;
    }

private:
    // Held by reference, so the wrapped bus must outlive this object. In the test below it does.
    HidServices& inner_;
};

TEST_F(CliCommands, MissingBusyAndForbiddenControllersHaveTheirOwnExitCodes)
{
    SimClock otherClock;
    // A separate bus whose only device is one the tool does not match, so the search finds
    // nothing.
    SimHidBus empty(otherClock);
    empty.AddOtherDevice(0x046D, 0xC52B);
    hid = &empty;
    // Even without a controller, --json still writes a parseable document with found set to false.
    EXPECT_EQ(Run({"status", "--json"}), kExitNoController);
    const auto json = minijson::Parse(out.str());
    ASSERT_TRUE(json) << out.str();
    EXPECT_FALSE((*json)["controller"]["found"].boolean);
    EXPECT_TRUE(Contains(err.str(), "no lighting controller found"));

    // Back to the shared bus for the busy case.
    hid = &bus;
    controller.SetHeldExclusively(true);
    EXPECT_EQ(Run({"set", "--on"}), kExitBusy);
    EXPECT_TRUE(Contains(err.str(), "busy"));
    // Cleared again so the permission case below is not also busy.
    controller.SetHeldExclusively(false);

    DeniedHid denied(bus);
    hid = &denied;
    // The controller is enumerated but cannot be opened, which gives its own exit code and a hint
    // about the udev rule.
    EXPECT_EQ(Run({"reset"}), kExitNoPermission);
    EXPECT_TRUE(Contains(err.str(), "udev")) << err.str();
    // The open failed, so no request was sent.
    EXPECT_TRUE(Sets().empty());
}

TEST_F(CliCommands, ControllerThatDoesNotAnswerFailsClearly)
{
    // Faults the controller's replies so the status read gets no answer.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 100);
    EXPECT_EQ(Run({"status"}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "did not answer")) << err.str();
}

TEST_F(CliCommands, ControllerTooSlowForTheConnectionStepFailsClearly)
{
    SimControllerState state = SimControllerState::Configured();
    state.maxPayload = 1;
    // A payload of one byte and a large table make the connection step's reads long. The drip
    // below slows the controller further.
    state.entryCount = 13107;
    state.Normalise();
    controller.SetState(state);
    controller.SetDrip(990);
    for (const char* command : {"status", "apply-saved"}) {
        const uint64_t start = clock.NowMs();
        EXPECT_EQ(Run({command}), kExitFailed) << command;
        EXPECT_TRUE(Contains(err.str(), "did not answer")) << command << ": " << err.str();
        // The command must give up within 15 seconds of the simulated clock instead of waiting out
        // the whole read.
        EXPECT_LE(clock.NowMs() - start, 15000u) << command;
    }
}

// ---------------------------------------------------------------------------
// firmware

Bytes Image(size_t size, const std::string& version)
{
    Bytes image(size);
    // Fills the image with a changing byte pattern. The version tag is then copied at offset 20,
    // so the size must be at least 20 plus the tag's length; every caller passes 1000 bytes or
    // more.
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 13 + 5) & 0xFF);
    // The firmware tests check that this version is the one reported after a successful update.
    const std::string tag = std::string(SimLightingController::kImageVersionTag) + version + "\n";
    std::copy(tag.begin(), tag.end(), image.begin() + 20);
    return image;
}

class CliFirmware : public CliStack {
protected:
    explicit CliFirmware(SimControllerIdentity identity = {}, SimControllerTimings timings = {})
        : CliStack(SimControllerState::Configured(), std::move(identity), timings)
    {
        // The process id plus a counter shared by all instances keeps each test's folder apart,
        // even across parallel test processes.
        static std::atomic<int> serial{0};
        folder = std::filesystem::temp_directory_path() /
                 ("lumivar-cli-fw-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(folder);
        // The file name holds a space; the "File: kadu fw.bin" check shows it passes through
        // intact.
        image = folder / "kadu fw.bin";
    }
    ~CliFirmware() override
    {
        // remove_all with an error_code does not throw, so a failed cleanup cannot escape the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Write(const Bytes& bytes)
    {
        // Opens in binary mode, truncating any earlier image, so the bytes are written unchanged.
        std::ofstream o(image, std::ios::binary);
        o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder;
    std::filesystem::path image;
};

TEST_F(CliFirmware, UpdateWritesTheFileAndReadsTheNewVersionBack)
{
    const Bytes bytes = Image(6200, "1.2.0");
    Write(bytes);
    ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitOk) << err.str();
    EXPECT_EQ(controller.UpgradeCount(), 1);
    // The controller must hold exactly the bytes of the file.
    EXPECT_EQ(controller.WrittenImage(), bytes);
    EXPECT_FALSE(controller.InUpgradeCode());
    const std::string text = out.str();
    EXPECT_TRUE(Contains(text, "Reset device to FW upgrade mode...\nReconnect device...\n")) << text;
    EXPECT_TRUE(Contains(text, "File: kadu fw.bin\nSize: 6200 Bytes\n")) << text;
    // Not a terminal: a line per tenth.
    EXPECT_TRUE(Contains(text, "Progress: 0%\nProgress: 10%\n")) << text;
    // Success is told once the restarted controller runs its firmware.
    EXPECT_TRUE(Contains(text, "Progress: 100%\nReconnect device...\nSucceed to upgrade FW!\nController: firmware V 1.2.0\n"))
        << text;
    EXPECT_FALSE(Contains(text, "\r"));
    // The window's waits: a reconnection try a second until the controller is back.
    const std::vector<uint32_t> waited = pauses.Recorded();
    // Reconnection tries are 1000 ms apart; at least two mean the controller was not back at the
    // first.
    EXPECT_GE(std::count(waited.begin(), waited.end(), 1000u), 2);
    EXPECT_EQ(std::count(waited.begin(), waited.end(), 500u), 1);
}

TEST_F(CliFirmware, OnlyRootAndTheRulesGroupMayRewriteTheFirmware)
{
    Write(Image(1000, "1.2.2"));
    mayUpdateFirmware = false;
    // The permission check is made before the controller is opened.
    EXPECT_EQ(Run({"firmware", "--yes", image.string()}), kExitNoPermission);
    EXPECT_TRUE(Contains(err.str(), "only root and members of the group 'lumivar'")) << err.str();
    // No frame at all reaches the controller, not even a connection request.
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_EQ(controller.UpgradeCount(), 0);
}

TEST_F(CliFirmware, TerminalGetsABarAndTheQuestion)
{
    Write(Image(1000, "1.2.1"));
    terminal = true;
    std::string asked;
    // Records the question and agrees, standing in for a user at a terminal.
    confirm = [&](const std::string& question) {
        asked = question;
        return true;
    };
    ASSERT_EQ(Run({"firmware", image.string()}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(asked, "Please don't shutdown computer when update firmware."));
    // A full bar is 40 marks, redrawn in place after a carriage return.
    EXPECT_TRUE(Contains(out.str(), "\r[" + std::string(40, '#') + "] 100%\n")) << out.str();
    EXPECT_FALSE(Contains(out.str(), "Progress:"));
}

TEST_F(CliFirmware, NoUpdateWithoutConsentOrFile)
{
    Write(Image(1000, "9.9.9"));
    // Without a terminal or --yes there is no way to ask, so the run is refused as usage.
    EXPECT_EQ(Run({"firmware", image.string()}), kExitUsage);   // no terminal to ask on
    EXPECT_TRUE(Contains(err.str(), "--yes"));
    confirm = [](const std::string&) { return false; };
    // Declining the question is not an error: the command exits OK and writes nothing.
    EXPECT_EQ(Run({"firmware", image.string()}), kExitOk);
    EXPECT_EQ(Run({"firmware", "--yes", (folder / "missing.bin").string()}), kExitUsage);
    EXPECT_EQ(Run({"firmware", "--yes", folder.string()}), kExitUsage);   // a folder is no file
    // 0x82 is the code SetsBeforeTheDownload treats as the first block, so none of these runs
    // began a download.
    for (const SimReceivedFrame& f : controller.ReceivedFrames()) EXPECT_NE(f.command, 0x82);
    EXPECT_EQ(controller.UpgradeCount(), 0);
}

TEST_F(CliFirmware, DamagedBlockFailsAndOnlyAnotherUpdateBringsTheControllerBack)
{
    // The boot loader refuses the download at its end; the firmware it erased is gone.
    Write(Image(3000, "1.3.0"));
    controller.CorruptNextBlock();
    EXPECT_EQ(Run({"firmware", "--yes", image.string()}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "Failed to upgrade FW!")) << err.str();
    EXPECT_FALSE(Contains(out.str(), "Succeed")) << out.str();
    // A refused download does not count as an upgrade, and the controller is left in its upgrade
    // code.
    EXPECT_EQ(controller.UpgradeCount(), 0);
    EXPECT_TRUE(controller.InUpgradeCode());

    // Lighting commands are refused while only the boot loader runs.
    EXPECT_EQ(Run({"set", "--off"}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "firmware update is needed")) << err.str();

    // Writing the image again brings the controller back to its firmware.
    ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(out.str(), "Controller: firmware V 1.3.0\n")) << out.str();
    EXPECT_FALSE(controller.InUpgradeCode());
}

TEST_F(CliFirmware, ControllerThatStaysAwayEndsTheUpdate)
{
    Write(Image(1000, "1.4.0"));
    waits.reconnectTries = 1;   // the controller needs two seconds to come back
    EXPECT_EQ(Run({"firmware", "--yes", image.string()}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "Failed to reconnect device...")) << err.str();

    // It comes back later in its upgrade code; the next command restarts it, as the
    // window's connection does, and goes on.
    clock.Advance(3000);
    ASSERT_TRUE(controller.InUpgradeCode());
    // The set restarts the controller out of its upgrade code and then applies WINK, which is mode
    // 4.
    EXPECT_EQ(Run({"set", "--mode", "WINK"}), kExitOk) << err.str();
    EXPECT_FALSE(controller.InUpgradeCode());
    EXPECT_EQ(controller.Location(0).Mode(), 4);
}

// A controller whose last update failed after its firmware was erased, and whose boot
// loader takes a while to come back after a restart (and names itself with a serial
// string of its own). Nothing of the process that began the update is needed.
class CliLeftInItsBootLoader : public CliFirmware {
protected:
    // Builds the identity handed to CliFirmware through the constructor below; only the two serial
    // strings are set.
    static SimControllerIdentity BootLoaderSerial()
    {
        SimControllerIdentity identity;
        identity.serial = L"KADU-0042";
        identity.upgradeCodeSerial = L"";
        return identity;
    }
    // Only restartMs is changed; the other timings keep their defaults.
    static SimControllerTimings SlowRestart(uint32_t restartMs)
    {
        SimControllerTimings timings;
        timings.restartMs = restartMs;
        return timings;
    }
    // 5000 ms by default, so commands must wait through the restart. CliBackInItsBootLoaderAtOnce
    // passes 100.
    explicit CliLeftInItsBootLoader(uint32_t restartMs = 5000) : CliFirmware(BootLoaderSerial(), SlowRestart(restartMs))
    {
    }

    // Ends with the controller in its upgrade code and its firmware invalid. A failing ASSERT here
    // only returns from this helper, so the calling test continues.
    void FailAnUpdate()
    {
        Write(Image(3000, "1.5.0"));
        controller.CorruptNextBlock();
        ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitFailed);
        ASSERT_TRUE(controller.InUpgradeCode());
        ASSERT_FALSE(controller.ApplicationValid());
        // Drops the failed update's records so tests see only what follows.
        Forget();
    }

    // Commands of set requests before the first block, in order.
    std::vector<uint8_t> SetsBeforeTheDownload() const
    {
        std::vector<uint8_t> codes;
        for (const auto& [code, payload] : Sets()) {
            // Stops at 0x82, the first block; later codes belong to the download.
            if (code == 0x82) break;
            codes.push_back(code);
        }
        return codes;
    }
};

TEST_F(CliLeftInItsBootLoader, NewUpdateWritesItWithoutRestartingItFirst)
{
    FailAnUpdate();
    ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitOk) << err.str();
    EXPECT_TRUE(SetsBeforeTheDownload().empty());   // neither FF 10 nor 02 00 10 to the boot loader
    EXPECT_TRUE(Contains(out.str(), "Controller: firmware V 1.5.0\n")) << out.str();
    EXPECT_FALSE(controller.InUpgradeCode());
}

TEST_F(CliLeftInItsBootLoader, OtherCommandsWaitForTheRestartAndThenRefuseClearly)
{
    FailAnUpdate();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"set", "--off"}, {"reset"}, {"apply-saved"}}) {
        Forget();
        EXPECT_EQ(Run(command), kExitFailed) << command[0];
        EXPECT_TRUE(Contains(err.str(), "firmware update is needed")) << command[0] << ": " << err.str();
        // Restarted once, waited for, and then left alone: nothing of the lighting went out.
        EXPECT_EQ(SetCommands(), std::vector<uint8_t>{0xFF}) << command[0];
        EXPECT_TRUE(controller.InUpgradeCode());
    }
    // A boot loader that tells no version is still shown.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 5, 0x01);
    ASSERT_EQ(Run({"status"}), kExitOk) << err.str();
    // Status still succeeds and reports the upgrade code instead of a version.
    EXPECT_TRUE(Contains(out.str(), "in its upgrade code")) << out.str();
    // The boot loader that told no version still takes the update.
    ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitOk) << err.str();
}

class CliBackInItsBootLoaderAtOnce : public CliLeftInItsBootLoader {
protected:
    // A 100 ms restart brings the boot loader back almost at once.
    CliBackInItsBootLoaderAtOnce() : CliLeftInItsBootLoader(100) {}
};

TEST_F(CliBackInItsBootLoaderAtOnce, IsFoundUnderItsNewNameAndUpdated)
{
    FailAnUpdate();
    EXPECT_EQ(Run({"set", "--off"}), kExitFailed);
    EXPECT_TRUE(Contains(err.str(), "firmware update is needed")) << err.str();
    // The update finds the boot loader and completes, leaving the upgrade code.
    ASSERT_EQ(Run({"firmware", "--yes", image.string()}), kExitOk) << err.str();
    EXPECT_FALSE(controller.InUpgradeCode());
}

// Left in its upgrade code by an update cancelled before it began writing: its
// firmware is whole, and the restart brings it back, however long that takes.
TEST_F(CliLeftInItsBootLoader, WholeFirmwareComesBackFromTheRestartAndTheCommandGoesOn)
{
    Write(Image(1000, "1.4.0"));
    waits.reconnectTries = 1;   // the controller needs two seconds to come back
    EXPECT_EQ(Run({"firmware", "--yes", image.string()}), kExitFailed);
    clock.Advance(3000);
    ASSERT_TRUE(controller.InUpgradeCode());
    // The download never began, so the firmware is still valid and a restart alone recovers it.
    ASSERT_TRUE(controller.ApplicationValid());

    // Enough tries to outlast this fixture's 5000 ms restart.
    waits.reconnectTries = 30;
    Forget();
    EXPECT_EQ(Run({"set", "--mode", "WINK"}), kExitOk) << err.str();
    EXPECT_FALSE(controller.InUpgradeCode());
    EXPECT_EQ(controller.Location(0).Mode(), 4);
    const std::vector<uint32_t> waited = pauses.Recorded();
    // Five or more one-second waits match the 5000 ms restart.
    EXPECT_GE(std::count(waited.begin(), waited.end(), 1000u), 5);   // about as long as the restart took
}

// ---------------------------------------------------------------------------
// block reads that cannot be trusted

// The controller an outside check used: it counts the pieces of a block read and keeps
// no clock; the version comes in pieces of 32 and 8 bytes.
class CliCountingController : public CliStack {
protected:
    static SimControllerState LongVersion()
    {
        SimControllerState state = SimControllerState::Configured();
        state.maxPayload = 32;
        // A 40-byte version with a 32-byte payload arrives as pieces of 32 and 8.
        state.versionLength = 40;
        state.version = "Kadu lighting firmware 2.4 (build 4471)";
        return state;
    }
    static SimControllerTimings CountsPieces()
    {
        SimControllerTimings timings;
        timings.blockCountsPieces = true;
        return timings;
    }
    // Uses the long version and timings that make block reads count their pieces.
    CliCountingController() : CliStack(LongVersion(), {}, CountsPieces()) {}
};

TEST_F(CliCountingController, LostFirstPieceStillGivesTheWholeVersion)
{
    // Only the first piece's reply is lost; the read must retry and still assemble all 40 bytes.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 1, 0x01);
    ASSERT_EQ(Run({"status", "--json"}), kExitOk) << err.str();
    const auto json = minijson::Parse(out.str());
    ASSERT_TRUE(json) << out.str();
    EXPECT_EQ((*json)["controller"]["version"].text, "Kadu lighting firmware 2.4 (build 4471)");
}

TEST_F(CliCountingController, VersionThatNeverComesWholeIsAFailureNotPartText)
{
    controller.InjectReplyFault(SimReplyFault::kGarbage, 100, 0x01, 0, 1);   // every piece after the first
    EXPECT_EQ(Run({"status", "--json"}), kExitFailed);
    EXPECT_FALSE(Contains(out.str(), "Kadu")) << out.str();
    // The JSON carries an error and none of the partial version text.
    EXPECT_TRUE(Contains(out.str(), "\"error\":\"no answer\"")) << out.str();
    EXPECT_TRUE(Contains(err.str(), "did not come whole")) << err.str();
    // Text status fails the same way and prints none of the partial version.
    EXPECT_EQ(Run({"status"}), kExitFailed);
    EXPECT_FALSE(Contains(out.str(), "Kadu")) << out.str();

    // A command that changes the lights does not act on tables it could not trust.
    controller.ClearFaults();
    controller.InjectReplyFault(SimReplyFault::kGarbage, 100, 0x02);
    Forget();
    EXPECT_EQ(Run({"set", "--mode", "WINK"}), kExitFailed);
    // The command fails before the connection's mode lock, so nothing at all is sent.
    EXPECT_TRUE(SetCommands().empty());
}

}  // namespace
}  // namespace clitest
