#include <modules/ContactPlate.h>
#include "ModuleFixture.h"
#include "SharedHostTest.h"

#include <gtest/gtest.h>

using velunk::ContactPlate;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Capture
{
    std::vector<float> pitch, pulse, press;
};

class ContactPlateTest : public velunk::test::SharedHostTest
{
protected:
    ContactPlateTest() : SharedHostTest ("kbd2") {}

    void SetUp() override
    {
        SharedHostTest::SetUp();
        set (".glide", 0.0f);
        plate = std::make_unique<ContactPlate> (host->params, moduleKey);
        plate->prepare (rate, block);
    }

    // What the panel does on the message thread.
    void press (int key, float pressure) { plate->press (key, pressure); }
    void release() { plate->release(); }

    Capture render (int blocks, int blockSize = block)
    {
        Capture c;
        for (int b = 0; b < blocks; ++b)
        {
            plate->process (blockSize);
            const int n = std::min (blockSize, block);
            c.pitch.insert (c.pitch.end(), plate->outputs[0].buffer.begin(), plate->outputs[0].buffer.begin() + n);
            c.pulse.insert (c.pulse.end(), plate->outputs[1].buffer.begin(), plate->outputs[1].buffer.begin() + n);
            c.press.insert (c.press.end(), plate->outputs[2].buffer.begin(), plate->outputs[2].buffer.begin() + n);
        }
        return c;
    }

    std::unique_ptr<ContactPlate> plate;
};

} // namespace

TEST_F (ContactPlateTest, KeysAndTransposeGiveATenthOfAVoltPerSemitone)
{
    struct Case
    {
        int key;
        float transpose;
        float volts;
    };
    const Case cases[] = { { 0, 0, 0.0f },    { 12, 0, 1.2f },  { 7, 0, 0.7f },
                           { 5, -12, -0.7f }, { 14, 24, 3.8f }, { 0, -24, -2.4f } };
    for (const auto& c : cases)
    {
        set (".transpose", c.transpose);
        press (c.key, 0.5f);
        const auto out = render (1);
        EXPECT_NEAR (out.pitch.front(), c.volts, 1e-6f) << c.key << " " << c.transpose;
        EXPECT_NEAR (out.pitch.back(), c.volts, 1e-6f);
    }
}

TEST_F (ContactPlateTest, GlideReachesTheKeyWithAQuarterOfItsTimeAsTimeConstant)
{
    set (".glide", 0.1f); // time constant 25 ms = 1200 samples
    press (10, 1.0f);
    const auto out = render (10);
    EXPECT_NEAR (out.pitch[1199], 1.0f - std::exp (-1.0f), 2e-3f);
    EXPECT_NEAR (out.pitch[4799], 1.0f - std::exp (-4.0f), 2e-3f); // the glide time covers 98 %
    EXPECT_LT (out.pitch[0], 0.01f);

    // Below a millisecond there is no glide at all.
    set (".glide", 0.0009f);
    press (3, 1.0f);
    EXPECT_FLOAT_EQ (render (1).pitch.front(), 0.3f);
}

TEST_F (ContactPlateTest, PressureIsSmoothedOnTheWayUpAndDown)
{
    press (0, 0.8f);
    auto out = render (4);
    // 0.002 a sample: about 500 samples time constant towards 8 V.
    EXPECT_NEAR (out.press[499], 8.0f * (1.0f - std::pow (0.998f, 500.0f)), 1e-3f);
    EXPECT_GT (out.press[499], 8.0f * 0.62f);
    EXPECT_LT (out.press[499], 8.0f * 0.64f);

    // Sliding on the same key changes only the pressure: no gap in the pulse.
    plate->pressure.store (0.2f);
    const float before = out.press.back();
    out = render (1);
    for (float p : out.pulse)
        ASSERT_EQ (p, 10.0f);
    EXPECT_LT (out.press.back(), before);
    EXPECT_NEAR (out.pitch.back(), 0.0f, 1e-6f);

    // Release: the pressure falls smoothly, the pulse drops, the pitch stays.
    render (20);
    const float held = plate->pressOut;
    release();
    out = render (1);
    EXPECT_NEAR (out.press[0], held * 0.998f, 1e-4f);
    EXPECT_GT (out.press.back(), 0.0f);
    for (float p : out.pulse)
        ASSERT_EQ (p, 0.0f);
    EXPECT_EQ (plate->lamp.load(), 0.0f);
}

TEST_F (ContactPlateTest, NewKeysOpenWithAShortGap)
{
    // Block size -> gap min(n / 4, 32).
    struct Case
    {
        int n;
        int gap;
    };
    for (const auto& c : { Case { 512, 32 }, Case { 64, 16 }, Case { 7, 1 }, Case { 3, 0 } })
    {
        SetUp();
        press (4, 0.5f);
        auto out = render (1, c.n);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ (out.pulse[(size_t) i], i < c.gap ? 0.0f : 10.0f) << c.n << " " << i;
        EXPECT_EQ (plate->lamp.load(), 1.0f);
        EXPECT_FALSE (plate->retrigger.load()); // taken by the block

        // Held with no new key: solid high.
        out = render (1, c.n);
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ (out.pulse[(size_t) i], 10.0f);

        // Struck and let go before the next block: a short pulse from the gap to half the block.
        press (9, 0.5f);
        release();
        out = render (1, c.n);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ (out.pulse[(size_t) i], (i >= c.gap && i < c.n / 2) ? 10.0f : 0.0f) << c.n << " " << i;
        EXPECT_NEAR (out.pitch.back(), 0.9f, 1e-6f); // the pitch moved to the struck key
        EXPECT_EQ (plate->lamp.load(), 0.0f);

        out = render (1, c.n);
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ (out.pulse[(size_t) i], 0.0f);
    }
}

TEST_F (ContactPlateTest, PrepareReturnsToZeroAndBadValuesDoNotStick)
{
    press (12, 1.0f);
    render (20);
    plate->prepare (rate, block);
    EXPECT_EQ (plate->pitchOut, 0.0f);
    EXPECT_EQ (plate->pressOut, 0.0f);

    plate->pressure.store (std::numeric_limits<float>::quiet_NaN());
    auto out = render (2);
    for (float p : out.press)
        ASSERT_TRUE (std::isfinite (p));

    // An empty or unprepared block still consumes the retrigger and sets the lamp.
    ContactPlate fresh (host->params, "kbd3");
    fresh.held.store (true);
    fresh.retrigger.store (true);
    fresh.process (block);
    EXPECT_EQ (fresh.lamp.load(), 1.0f);
    EXPECT_FALSE (fresh.retrigger.load());
}
