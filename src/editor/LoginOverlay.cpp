/*
 * Builds and runs the sign-in card. The constructor styles and adds the fields and buttons,
 * resized lays them out on a fixed 440-pixel square centred in the overlay, and paint draws the
 * background, the card and the globe. Clicks leave through the callbacks the editor sets. submit
 * checks the fields before onSubmit, and loginBusy, set by setBusy, blocks it while a sign-in
 * runs. probeNetwork runs a request on the background runner and passes the answer back through a
 * SafePointer to probeFinished, which starts or stops the pulse timer; the probing flag keeps a
 * second probe from starting while one is pending.
 */
#include "editor/LoginOverlay.h"

#include "account/RequestDeadlines.h"
#include "account/WatchedRequest.h"
#include "core/CaughtJob.h"
#include "core/Palette.h"
#include "editor/NetGlobe.h"

namespace
{
// Card geometry in pixels: children start 36 in from the card's left, and their width of 368
// leaves 36 on the right as well (36 + 368 + 36 = 440).
constexpr int cardSize = 440, childX = 36, childWidth = 368;

// Shared look of the two text fields; the hint shows in dimmed text only while the field is empty.
void styleField (juce::TextEditor& field, const juce::String& hint)
{
    field.setFont (ond::font (15.0f));
    field.setJustification (juce::Justification::centredLeft);
    field.setTextToShowWhenEmpty (hint, ond::textDim.withAlpha (0.6f));
}
} // namespace

LoginOverlay::LoginOverlay()
{
    titleLabel.setText ("Ondalure", juce::dontSendNotification);
    titleLabel.setFont (ond::font (34.0f, 1));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, ond::text);

    subtitleLabel.setText ("Sign in to activate the plugin", juce::dontSendNotification);
    subtitleLabel.setFont (ond::font (14.0f));
    subtitleLabel.setJustificationType (juce::Justification::centred);
    subtitleLabel.setColour (juce::Label::textColourId, ond::textDim);

    styleField (emailEditor, "Email");
    styleField (passwordEditor, "Password");
    passwordEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    // Return in the password field goes through submit like the button, so the busy and empty
    // checks apply to both.
    passwordEditor.onReturnKey = [this] { submit(); };

    messageLabel.setFont (ond::font (13.0f));
    messageLabel.setJustificationType (juce::Justification::centred);

    // Both the off and on states get the same accent colours, so the button looks the same in
    // either state.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId })
        signInButton.setColour (id, ond::accent);
    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        signInButton.setColour (id, ond::accentDk);

    signInButton.onClick = [this] { submit(); };
    // These two buttons only forward to the editor's callbacks; a click does nothing while the
    // callback is unset.
    googleButton.onClick = [this] { if (onGoogle) onGoogle(); };
    signUpButton.onClick = [this] { if (onSignUp) onSignUp(); };

    for (auto* button : std::initializer_list<juce::Button*> { &signInButton, &googleButton, &signUpButton })
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel, &emailEditor,
                                                                  &passwordEditor, &messageLabel, &signInButton,
                                                                  &googleButton, &signUpButton })
        addAndMakeVisible (child);
}

void LoginOverlay::submit()
{
    // setBusy disables the button, but Return in the password field still reaches submit, so this
    // check is what drops a second submit during a sign-in.
    if (loginBusy)
        return;

    // Only the email is trimmed; the password is passed as typed, spaces included.
    const auto email = emailEditor.getText().trim();
    const auto password = passwordEditor.getText();

    if (email.isEmpty() || password.isEmpty())
    {
        showMessage ("Enter email and password", errorColour);
        return;
    }

    // The fields are left as they are; showing the outcome is up to the callback, for example
    // through setBusy and showMessage.
    if (onSubmit)
        onSubmit (email, password);
}

void LoginOverlay::setBusy (bool busy)
{
    loginBusy = busy;
    // The sign-up button stays enabled while a sign-in runs.
    signInButton.setEnabled (! busy);
    googleButton.setEnabled (! busy);

    const juce::String label (busy ? "Signing in..." : "Sign In");

    // The text is only replaced when it differs from the current one.
    if (signInButton.getButtonText() != label)
        signInButton.setButtonText (label);
}

void LoginOverlay::showMessage (const juce::String& message, juce::Colour colour)
{
    messageLabel.setColour (juce::Label::textColourId, colour);
    messageLabel.setText (message, juce::dontSendNotification);
}

void LoginOverlay::probeNetwork (const juce::String& websiteUrl)
{
    // With a probe already pending, the overlay hidden or no runner set, nothing starts and the
    // globe keeps its last state.
    if (probing || ! isVisible() || runInBackground == nullptr)
        return;

    // Cleared again only in probeFinished.
    probing = true;

    // The job works off the message thread and returns a function to run afterwards; the
    // SafePointer makes that function do nothing if the overlay was deleted in the meantime.
    runInBackground ([url = websiteUrl, overlay = SafePointer<LoginOverlay> (this)] (const ond::JobGuard& guard) mutable
    {
        auto reachable = false;

        // A probe that fails in any way found no network.
        ond::runCaught ([&]
        {
            // The request allows 4 s to connect and at most five redirects and uses the answer
            // deadline; the guard lambda lets the request give up once the job is no longer
            // active.
            const ond::WatchedRequest probe (juce::URL (url),
                                             juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs (4000)
                                                 .withNumRedirectsToFollow (5),
                                             ond::RequestDeadline::answerMs, [guard] { return guard.active(); });
            reachable = probe.answered();
        });

        return [overlay = std::move (overlay), reachable]
        {
            if (auto* o = overlay.getComponent())
                o->probeFinished (reachable);
        };
    });
}

void LoginOverlay::probeFinished (bool reachable)
{
    netReachable = reachable;

    // A failure starts the 50 ms pulse only if it is not already running, so repeated failures
    // keep one animation going without restarting it.
    if (! reachable && ! isTimerRunning())
        startTimer (50);

    if (reachable)
    {
        // A reachable result stops the pulse; paint then draws steady white, and pulse is reset to
        // 1 so a later failure starts from full strength.
        stopTimer();
        pulse = 1.0f;
    }

    repaint();
    // Cleared last, once the result is stored, so the next probeNetwork can start.
    probing = false;
}

juce::Point<int> LoginOverlay::cardOrigin() const
{
    // Top-left corner of the centred card; for example, a 1080 x 700 overlay gives (320, 130). On
    // an overlay smaller than 440 the origin goes negative and the card is clipped.
    return { (getWidth() - cardSize) / 2, (getHeight() - cardSize) / 2 };
}

void LoginOverlay::resized()
{
    const auto [cx, cy] = cardOrigin();

    // Each row gives a child's y offset and height inside the card; all children share the same x
    // and width.
    struct Row { juce::Component& child; int y, height; };

    // Rows run from 32 to 376 (350 + 26) of the 440-pixel card, with gaps of up to 16 pixels; the
    // title sits directly on the subtitle.
    for (auto row : { Row { titleLabel, 32, 46 }, Row { subtitleLabel, 78, 26 }, Row { emailEditor, 120, 40 },
                      Row { passwordEditor, 172, 40 }, Row { messageLabel, 222, 22 }, Row { signInButton, 250, 44 },
                      Row { googleButton, 302, 40 }, Row { signUpButton, 350, 26 } })
        row.child.setBounds (cx + childX, cy + row.y, childWidth, row.height);

    // The globe is a 22-pixel square near the card's top-right corner, 20 from the top and 24 from
    // the right (440 - 394 - 22). mouseMove and mouseUp hit-test against it.
    globeBounds = { (float) cx + 394.0f, (float) cy + 20.0f, 22.0f, 22.0f };
}

void LoginOverlay::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // Vertical three-stop gradient over the whole overlay, with bgMid at the half-way point.
    juce::ColourGradient background (ond::bgTop, 0.0f, 0.0f, ond::bgBot, 0.0f, h, false);
    background.addColour (0.5, ond::bgMid);
    g.setGradientFill (background);
    g.fillAll();

    const auto origin = cardOrigin().toFloat();
    const auto cx = origin.x, cy = origin.y;
    const auto white = juce::Colours::white;

    // The card fades from a stronger white at its top edge to a weaker one at its bottom.
    g.setGradientFill (juce::ColourGradient::vertical (white.withAlpha ((juce::uint8) 0x29), cy,
                                                       white.withAlpha ((juce::uint8) 0x0F), cy + (float) cardSize));
    g.fillRoundedRectangle (cx, cy, (float) cardSize, (float) cardSize, 18.0f);
    g.setColour (white.withAlpha ((juce::uint8) 0x33));
    // The outline is inset half a pixel and is 439 wide, so the 1-pixel stroke stays inside the
    // 440 card.
    g.drawRoundedRectangle (cx + 0.5f, cy + 0.5f, 439.0f, 439.0f, 18.0f, 1.0f);
    g.setColour (white.withAlpha ((juce::uint8) 0x1F));
    // A one-pixel highlight along the top edge, kept 18 pixels clear of each corner to match the
    // corner radius.
    g.drawLine (cx + 18.0f, cy + 1.0f, cx + 422.0f, cy + 1.0f, 1.0f);

    // Steady white when the site answered, otherwise the colour NetGlobe::pulseColour gives for
    // the current pulse.
    NetGlobe::drawGlobe (g, globeBounds,
                         netReachable ? white.withAlpha ((juce::uint8) 0xE0) : NetGlobe::pulseColour (pulse));
}

void LoginOverlay::mouseMove (const juce::MouseEvent& e)
{
    // Only the globe shows a pointing hand over the overlay's own area; the buttons set their own
    // cursors.
    setMouseCursor (globeBounds.contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                      : juce::MouseCursor::NormalCursor);
}

void LoginOverlay::mouseUp (const juce::MouseEvent& e)
{
    // A click counts only if it is released over the globe and a callback is set.
    if (globeBounds.contains (e.position) && onGlobeClick)
        onGlobeClick();
}

void LoginOverlay::timerCallback()
{
    // Each 50 ms tick advances the phase by 0.2, so one pulse lasts 2π / 0.2 ≈ 31 ticks, about 1.6
    // s; pulse swings between 0 and 1.
    angle += 0.2f;
    pulse = 0.5f + 0.5f * std::sin (angle);
    // Only the globe plus a 3-pixel margin is repainted, not the whole overlay.
    repaint (globeBounds.expanded (3.0f).getSmallestIntegerContainer());
}
