/*
 * Sets up GenerationFlow and handles the captcha overlay's Cancel.
 */
#include "editor/workflows/GenerationFlow.h"

#include "editor/CaptchaOverlay.h"

namespace ond
{
GenerationFlow::GenerationFlow (const WorkflowContext& c, VersionStems& s) : Workflow (c), stems (s) {}

void GenerationFlow::generateClicked() {}

void GenerationFlow::toggleGen (int) {}

void GenerationFlow::cancelCaptcha()
{
    // The flag is set first so the job sees the cancel even as the overlay's page is cleared and
    // hidden.
    captchaCancelled->store (true);
    auto& overlay = window.captcha();
    overlay.clearPage();
    overlay.setVisible (false);
}
} // namespace ond
