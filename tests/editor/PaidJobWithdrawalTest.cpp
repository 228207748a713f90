// A part's jobs ended during a paid job (a restore, the processor's end): the job gets no
// callback and its credits come back on the local account service.

#include "LocalService.h"
#include "StemsTestSupport.h"
#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

using ondtest::LocalService;

namespace
{
// Heartbeats and waits for the processor to settle, so the credits read are the service's current
// balance rather than an older copy.
int availableCredits (OndalureAudioProcessor& p)
{
    p.doHeartbeat();
    ondtest::settle (p, 40000);
    return p.getAuthInfo().availableCredits;
}
} // namespace

TEST (PaidJobWithdrawal, AScopeClosedDuringAPaidJobGetsNoCallbackAndTheCreditsComeBack)
{
    // Settings are cleared at both ends so a stored sign-in neither comes in from nor leaks into
    // another test.
    ondtest::clearSettings();
    LocalService service;
    ASSERT_TRUE (service.start());

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ASSERT_TRUE (ondtest::signInToLocalService (p, service));
    const auto before = availableCredits (p);

    auto scope = std::make_unique<ond::JobRunner::Scope> (p.partJobs());
    // Shared pointers keep both flags alive for the job thread and the callbacks, whichever ends
    // first.
    auto held = std::make_shared<std::atomic<bool>> (false);
    auto called = std::make_shared<std::atomic<bool>> (false);

    // The completion the job returns and the second callback both set called, so the test catches
    // either one running after the scope has closed.
    scope->start (p.partJobs().tagFor (p.currentPart()),
                            [proc = &p, held, called] (ond::JobRunner::Context& job) -> ond::JobRunner::Completion
                            {
                                // Authorising reserves the job's cost on the service; the job then
                                // parks on active() until its scope closes.
                                const auto auth = proc->authorizeJobRetry ("generate");
                                job.holdPaidJob (auth.jobToken);
                                held->store (auth.ok);

                                while (job.active())
                                    juce::Thread::sleep (20);

                                return [called] { *called = true; };
                            },
                            [called] { *called = true; });

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return held->load(); }, 15000));
    EXPECT_LT (availableCredits (p), before) << "the authorised job holds its cost";

    scope.reset(); // a restore or the processor's end closes a part's scope

    // Waits for the job thread to see active() turn false and finish, then runs the loop 300 ms
    // more so a late callback would have time to land.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return p.partJobs().runningJobs() == 0; }, 15000));
    ondtest::runMessageLoopUntil ([] { return false; }, 300);
    EXPECT_FALSE (called->load());
    // The held cost is returned, so the balance is back where it started.
    EXPECT_EQ (availableCredits (p), before);
    ondtest::clearSettings();
}
