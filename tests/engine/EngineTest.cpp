// The engine on a plug-in of the tests' own, with no processor and no window: a part's job runs
// to its end and lands in the part that started it, a restore ends the parts' jobs with no
// result, and the parts workflow says why it refuses a switch.

#include "FakeEngineHost.h"
#include "TestEnvironment.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A workflow of the tests: measures a file on a worker, once `go` is signalled, and lists its
    size among the part's stem names.
*/
class SizeFlow : public ond::Workflow
{
public:
    using Workflow::Workflow;

    void measure (const juce::File& file)
    {
        startJob (live.busy.stemBusy,
                  [this, file, go = go, landed = landed] (ond::JobRunner::Context& job) -> ond::JobRunner::Completion
                  {
                      while (! go->wait (20))
                          if (! job.active())
                              return {};

                      const auto size = file.getSize();
                      return [this, size, landed]
                      {
                          *landed = true;
                          live.stemNames.add (juce::String (size));
                          window.setStatus ("Measured", false);
                      };
                  });
    }

    std::shared_ptr<juce::WaitableEvent> go = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<bool> landed = std::make_shared<bool> (false);
};

class EngineTest : public ::testing::Test
{
protected:
    EngineTest() { measured.getFile().replaceWithText ("12345"); }

    juce::TemporaryFile measured;
    ondtest::FakeEngineHost host;
    ond::Engine engine { host };
};
} // namespace

TEST_F (EngineTest, AJobLandsInThePartThatStartedItWithNoWindowAndAnotherPartShown)
{
    SizeFlow flow (engine.part (0).context);
    flow.measure (measured.getFile());
    ASSERT_TRUE (engine.part (0).live.busy.stemBusy);

    // The engine's own switch, which the parts workflow makes once nothing blocks it.
    engine.addPart();
    engine.showPart (1);
    ASSERT_EQ (host.currentPart(), 1);

    flow.go->signal();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return *flow.landed; }));

    const auto& first = engine.part (0).live;
    EXPECT_EQ (first.stemNames, juce::StringArray ("5"));
    EXPECT_EQ (first.status.text, "Measured");
    EXPECT_FALSE (first.busy.stemBusy);
    EXPECT_TRUE (engine.part (1).live.stemNames.isEmpty());
    EXPECT_TRUE (engine.part (1).live.status.text.isEmpty());
}

TEST_F (EngineTest, ARestoreEndsThePartsJobsWithoutTheirResults)
{
    SizeFlow flow (engine.part (0).context);
    flow.measure (measured.getFile());
    const auto landed = flow.landed;

    ++host.restores;
    engine.restored();
    flow.go->signal();

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return host.partJobs().runningJobs() == 0; }));
    ondtest::runMessageLoopUntil ([] { return false; }, 100);

    EXPECT_FALSE (*landed);
    EXPECT_FALSE (engine.part (0).live.busy.stemBusy);
    EXPECT_TRUE (engine.part (0).live.stemNames.isEmpty());
}

TEST_F (EngineTest, ASwitchOfPartsIsRefusedWithItsReason)
{
    struct Case
    {
        const char* name;
        std::function<void (ondtest::FakeEngineHost&, ond::LiveSession&)> arrange;
        const char* status;
    };

    const Case cases[] = {
        { "a take is open", [] (auto& h, auto&) { h.recording = true; }, "Stop recording before switching parts" },
        { "a generation runs", [] (auto&, auto& live) { live.busy.generateInFlight = true; }, "Busy - wait before switching parts" },
        { "a stem job runs", [] (auto&, auto& live) { live.busy.stemBusy = true; }, "Busy - wait before switching parts" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ondtest::FakeEngineHost h;
        ond::Engine e { h };
        e.addPart();
        auto& first = e.part (0);
        c.arrange (h, first.live);

        first.parts.switchToPart (1);

        EXPECT_EQ (h.currentPart(), 0);
        EXPECT_EQ (first.live.status.text, c.status);
    }
}
