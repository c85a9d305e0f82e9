// The register interface as the ports see it: every access is recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "music/opl.h"
#include "platform/pc/machine.h"

namespace {

using namespace intro;

// A read is kept with its value too, but register_writes() looks only at the port and direction of
// reads.
struct Access {
    bool is_write;
    std::uint16_t port;
    std::uint8_t value;
};
// Shared by record() and every test here. It only grows until cleared, so a test that counts
// accesses must start from an empty log.
std::vector<Access> traffic;

void record(bool is_write, std::uint16_t port, std::uint8_t value) { traffic.push_back({is_write, port, value}); }

// The defaulted comparison lets whole sequences of writes be checked with one EXPECT_EQ.
struct RegisterWrite {
    std::uint8_t reg;
    std::uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};

// Splits the traffic into register writes, checking that each is exactly
// address write, 6 status reads, data write, 35 status reads.
std::vector<RegisterWrite> register_writes() {
    std::vector<RegisterWrite> writes;
    std::size_t i = 0;
    while (i < traffic.size()) {
        // One register write is 1 + 6 + 1 + 35 = 43 accesses. EXPECT records the failure but
        // carries on, so the break below is what keeps the indices up to i + 42 inside the log.
        EXPECT_LE(i + 43, traffic.size()) << "a register write is cut short at access " << i;
        if (i + 43 > traffic.size()) break;
        EXPECT_TRUE(traffic[i].is_write && traffic[i].port == 0x388) << "access " << i;
        for (std::size_t r = 1; r <= 6; ++r) EXPECT_TRUE(!traffic[i + r].is_write && traffic[i + r].port == 0x388);
        EXPECT_TRUE(traffic[i + 7].is_write && traffic[i + 7].port == 0x389) << "access " << i + 7;
        for (std::size_t r = 8; r <= 42; ++r) EXPECT_TRUE(!traffic[i + r].is_write && traffic[i + r].port == 0x388);
        writes.push_back({traffic[i].value, traffic[i + 7].value});
        i += 43;
    }
    return writes;
}

class OplTest : public ::testing::Test {
protected:
    // The order matters: the reset brings the register shadow to zero, and its own accesses are
    // then cleared, so a test sees only what it causes itself.
    void SetUp() override {
        host::reset_machine();
        host::set_port_observer(record);
        opl_reset();
        traffic.clear();
    }
    void TearDown() override { host::set_port_observer(nullptr); }
};

TEST_F(OplTest, AWriteIsAddressSixReadsDataThirtyFiveReads) {
    opl_write(0xB3, 0x2D);
    ASSERT_EQ(traffic.size(), 43u);
    EXPECT_EQ(register_writes(), (std::vector<RegisterWrite>{{0xB3, 0x2D}}));
    EXPECT_EQ(reg_shadow[0xB3], 0x2D);
}

// The comparison is with the last value written, not with any earlier one: 0x80 goes out again
// once 0x81 has come between, which makes three writes, 129 accesses.
TEST_F(OplTest, RepeatedValueReachesThePortsOnce) {
    opl_write(0x43, 0x80);
    opl_write(0x43, 0x80);
    EXPECT_EQ(register_writes(), (std::vector<RegisterWrite>{{0x43, 0x80}}));
    opl_write(0x43, 0x81);
    opl_write(0x43, 0x80);
    EXPECT_EQ(traffic.size(), 3u * 43u);
}

TEST_F(OplTest, AfterResetZeroIsSkippedAndAnythingElseIsWritten) {
    for (unsigned reg = 0; reg < 0xF0; ++reg) {
        const std::uint8_t values[] = {0x00, 0x01, 0xFE, 0xFF};
        for (const std::uint8_t value : values) {
            // Resetting for each value makes it compare with zero and not with the value tried
            // before it.
            opl_reset();
            traffic.clear();
            opl_write(static_cast<std::uint8_t>(reg), value);
            EXPECT_EQ(traffic.size(), value == 0 ? 0u : 43u) << "register " << reg << " value " << int{value};
        }
    }
}

TEST_F(OplTest, ResetWritesTheTimerSequenceThenEveryRegisterInOrder) {
    for (int pass = 0; pass < 2; ++pass) {
        // The second reset writes everything again although nothing changed.
        traffic.clear();
        opl_reset();
        const std::vector<RegisterWrite> writes = register_writes();
        // An ASSERT, because the slice of six timer writes and the index 6 + reg below need all
        // 246 entries.
        ASSERT_EQ(writes.size(), 6u + 240u) << "pass " << pass;
        const std::vector<RegisterWrite> timers(writes.begin(), writes.begin() + 6);
        EXPECT_EQ(timers, (std::vector<RegisterWrite>{
                              {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}}));
        for (unsigned reg = 0; reg < 240; ++reg)
            EXPECT_EQ(writes[6 + reg], (RegisterWrite{static_cast<std::uint8_t>(reg), 0})) << "pass " << pass;
        for (const std::uint8_t entry : reg_shadow) EXPECT_EQ(entry, 0);
    }
}

TEST_F(OplTest, ResetReachesTheAttachedChip) {
    // Static, so that the lambda can use it without a capture and it outlives the test body:
    // TearDown removes only the observer. The clear keeps a repeated run from counting old
    // entries.
    static std::vector<std::pair<std::uint16_t, std::uint8_t>> seen;
    seen.clear();
    host::attach_fm_device({[](std::uint16_t port, std::uint8_t value) { seen.emplace_back(port, value); },
                            [](std::uint16_t) -> std::uint8_t { return 0; }});
    opl_reset();
    // Each of the 246 register writes is one address and one data write, 492 in all; the status
    // reads go to the other callback.
    ASSERT_EQ(seen.size(), 2u * 246u);
    EXPECT_EQ(seen[0], (std::pair<std::uint16_t, std::uint8_t>{0x388, 0x04}));
    EXPECT_EQ(seen[1], (std::pair<std::uint16_t, std::uint8_t>{0x389, 0x60}));
    EXPECT_EQ(seen.back(), (std::pair<std::uint16_t, std::uint8_t>{0x389, 0x00}));
}

}  // namespace
