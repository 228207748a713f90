#pragma once

#include "editor/workflows/Workflow.h"
#include "editor/workflows/WorkflowLinks.h"

namespace ond
{
/** The generate button's pipeline: vocal check, vocal removal and generation of two
    versions of the take, with the captcha overlay while the service asks for one; and the
    Use Version buttons. Delivered versions go to the stems workflow. Message thread only.
*/
class GenerationFlow : public Workflow
{
public:
    GenerationFlow (const WorkflowContext&, VersionStems& stems);

    /** The generate button. */
    void generateClicked();

    /** The Use Version 1 / Use Version 2 buttons (slot 0 / 1). */
    void toggleGen (int slot);

    /** The captcha overlay's Cancel: the generation job stops at its next poll. */
    void cancelCaptcha();

    /** Set by cancelCaptcha; the generation job reads its copy of the pointer. */
    std::shared_ptr<std::atomic<bool>> captchaCancelled = std::make_shared<std::atomic<bool>> (false);

private:
    VersionStems& stems;
};
} // namespace ond
