#pragma once

#include "engine/workflows/Workflow.h"
#include "engine/workflows/WorkflowLinks.h"
#include "stems/GenerationJob.h"

namespace ond
{
/** The generate button's pipeline: vocal check of the take, vocal removal when it mixes
    voice and instruments, and the generation of two versions, with the captcha panel
    while the service asks for one; and the Use Version buttons. Delivered versions go to
    the stems workflow.

    Every stage is a job of the part that started it and carries that part's take and
    folders: when the part is switched or its result replaced meanwhile, the next stage
    never starts and nothing lands in the window. Message thread only.
*/
class GenerationFlow : public Workflow
{
public:
    GenerationFlow (const WorkflowContext&, VersionStems& stems);

    /** The generate button: stops a recording, checks the take, the account and the
        instrument, and asks before replacing the current result.
    */
    void generateClicked();

    /** Starts the pipeline with the window's current style, instrument and prompt:
        regenerates from the stored cover clip when the take is unchanged, else checks it
        for vocals first.
    */
    void startGenerate();

    /** The Use Version 1 / Use Version 2 buttons (slot 0 / 1). */
    void toggleGen (int slot);

    /** The captcha panel's Cancel: the generation job stops at its next poll. */
    void cancelCaptcha();

    /** The captcha panel opened the page in a browser: the status line says where the check
        waits, and no browser fallback follows.
    */
    void captchaOpenedInBrowser();

    /** What one run of the pipeline works on, fixed when it starts. */
    struct Inputs
    {
        juce::String style, instrument, prompt;
        juce::File recording, outFolder, probe;
    };

    /** Starts a generation job from `regenClipId`, else from the vocal removal
        `devocalJobId` at `stemUrl`, else from the take itself.
    */
    void runGenerate (const Inputs&, const juce::String& stemUrl, const juce::String& devocalJobId,
                      const juce::String& regenClipId);

private:
    class JobEvents;

    Inputs currentInputs() const;
    void runVocalProbe (const Inputs&);
    void runDevocalThenGenerate (const Inputs&);
    void verdictArrived (const Inputs&, const juce::String& verdict, const juce::String& message);
    void stageFailed (int httpStatus, const juce::String& message, const juce::String& fallback);
    void generationFailed (int httpStatus, const juce::String& message);
    void backToIdle();
    void showCaptcha (const juce::String& pageUrl);
    void hideCaptcha();
    void versionReady (const GenerationJob::Version&);
    void clearResult();
    void leaveVersionSync();

    VersionStems& stems;
    std::shared_ptr<GenerationJob::Controls> controls = std::make_shared<GenerationJob::Controls>();
};
} // namespace ond
