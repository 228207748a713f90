/*
 * Pins the editor's fixed 1080 by 700 layout: a table gives the exact bounds of each card, area
 * and control, and prints the actual rectangle when one differs. Further tests check the header's
 * alignment, the initial texts, the style list and the instrument-family table, the stacking and
 * visibility of the overlays, and how sync decides between Clear and the alignment boxes when a
 * window is built. The last test checks where the transpose menu opens beside its button and saves
 * a snapshot of it.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"

using ondtest::EditorTest;

TEST_F (EditorTest, LayoutMatchesTheFixedWindow)
{
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1080, 700));

    auto& e = *editor;
    struct Case { const char* name; juce::Rectangle<int> actual, expected; };
    using R = juce::Rectangle<int>;

    // The numbers add up: the transport buttons are 58 wide from x 395, at 395, 453, 511, 569 and
    // 627, ending at 685, the right edge of transportArea. The action buttons use 160 plus a
    // 12-pixel gap plus 160, which is 332. Clear and the shift and stretch boxes share one row
    // because only one of the two kinds is shown.
    const Case cases[] = {
        { "recCard", e.recCard, R (26, 90, 1028, 146) },
        { "genCard", e.genCard, R (26, 312, 1028, 146) },
        { "instrumentsCard", e.instrumentsCard, R (26, 474, 330, 200) },
        { "styleCard", e.styleCard, R (374, 474, 330, 200) },
        { "actionsArea", e.actionsArea, R (722, 474, 332, 200) },
        { "transportArea", e.transportArea, R (395, 252, 290, 44) },
        { "recWave", e.recWave.getBounds(), R (42, 126, 996, 94) },
        { "genWave", e.genWave.getBounds(), R (42, 348, 996, 94) },
        { "recHalfButton", e.recHalfButton.getBounds(), R (984, 101, 54, 22) },
        { "recMuteButton", e.recMuteButton.getBounds(), R (930, 101, 48, 22) },
        { "genHalfButton", e.genHalfButton.getBounds(), R (984, 323, 54, 22) },
        { "genMuteButton", e.genMuteButton.getBounds(), R (930, 323, 48, 22) },
        { "backButton", e.backButton.getBounds(), R (395, 252, 58, 44) },
        { "forwardButton", e.forwardButton.getBounds(), R (453, 252, 58, 44) },
        { "toStartButton", e.toStartButton.getBounds(), R (511, 252, 58, 44) },
        { "playButton", e.playButton.getBounds(), R (569, 252, 58, 44) },
        { "recordButton", e.recordButton.getBounds(), R (627, 252, 58, 44) },
        { "recInfoLabel", e.recInfoLabel.getBounds(), R (26, 246, 361, 56) },
        { "clearButton", e.clearButton.getBounds(), R (946, 253, 108, 42) },
        { "shiftBox", e.shiftBox.getBounds(), R (870, 253, 88, 42) },
        { "stretchBox", e.stretchBox.getBounds(), R (966, 253, 88, 42) },
        { "styleBox", e.styleBox.getBounds(), R (390, 490, 298, 36) },
        { "promptEditor", e.promptEditor.getBounds(), R (390, 540, 298, 118) },
        { "promptPlaceholder", e.promptPlaceholder.getBounds(), R (397, 548, 284, 102) },
        { "useVersion1Button", e.useVersion1Button.getBounds(), R (722, 474, 160, 40) },
        { "useVersion2Button", e.useVersion2Button.getBounds(), R (894, 474, 160, 40) },
        { "upgradeButton", e.upgradeButton.getBounds(), R (722, 526, 332, 40) },
        { "transposeButton", e.transposeButton.getBounds(), R (722, 578, 160, 40) },
        { "dragOutButton", e.dragOutButton.getBounds(), R (894, 578, 160, 40) },
        { "generateButton", e.generateButton.getBounds(), R (722, 632, 332, 42) },
        { "prevPartButton", e.prevPartButton.getBounds(), R (475, 36, 26, 28) },
        { "partLabel", e.partLabel.getBounds(), R (501, 36, 78, 28) },
        { "nextPartButton", e.nextPartButton.getBounds(), R (579, 36, 26, 28) },
        { "menuButton", e.menuButton.getBounds(), R (1025, 36, 29, 29) },
        { "confirmOverlay", e.confirmOverlay.getBounds(), R (0, 0, 1080, 700) },
        { "loginOverlay", e.loginOverlay.getBounds(), R (0, 0, 1080, 700) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name << " is " << c.actual.toString();

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (e.instrumentToggles[i]->getBounds(), R (i % 2 == 0 ? 42 : 197, 514 + (i / 2) * 36, 143, 30))
            << ond::kInstruments[(size_t) i];
}

TEST_F (EditorTest, HeaderStandsOnOneBaselineAndEndsBeforeTheMenu)
{
    auto& e = *editor;
    EXPECT_EQ (e.titleLabel.getPosition(), juce::Point<int> (26, 26));
    EXPECT_EQ (e.titleLabel.getHeight(), 48);
    // The version label starts 12 pixels right of the title.
    EXPECT_EQ (e.versionLabel.getX(), e.titleLabel.getRight() + 12);
    EXPECT_EQ (e.versionLabel.getWidth(), 72);
    EXPECT_LT (e.versionLabel.getHeight(), 48);

    // The status area ends 12 pixels before the menu button's left edge at 1025.
    EXPECT_EQ (e.headerStatusArea.getRight(), 1025 - 12);
    EXPECT_LE (e.headerStatusArea.getWidth(), 479);
    EXPECT_EQ (e.headerStatusArea.getHeight(), 48);
}

TEST_F (EditorTest, TextsAndTablesOfTheWindow)
{
    auto& e = *editor;
    EXPECT_EQ (e.titleLabel.getText(), "ondalure");
    EXPECT_EQ (e.versionLabel.getText(), "v2.4.17");
    EXPECT_EQ (e.statusLabel.getText(), "Sign in to use Ondalure"); // the window opens signed out
    EXPECT_EQ (e.partLabel.getText(), "Part 1");
    EXPECT_EQ (e.partLabel.getTooltip(), "Double-click to switch parts");
    EXPECT_EQ (e.genWave.placeholder, "Pick Use Version 1 / 2 to preview here");
    EXPECT_EQ (e.generateButton.getButtonText(), "Play for Me");
    EXPECT_EQ (e.clearButton.label, "Clear");
    EXPECT_EQ (e.aboutOverlay.versionText, "Version 2.4.17");
    EXPECT_TRUE (e.aboutOverlay.logo.isValid());

    ASSERT_EQ (e.styleBox.getNumItems(), 25);
    EXPECT_EQ (e.styleBox.getItemText (0), "Pop");
    EXPECT_EQ (e.styleBox.getItemText (7), "R&B / Soul");
    EXPECT_EQ (e.styleBox.getItemText (24), "Techno");
    // The first style is selected, and item ids start at 1.
    EXPECT_EQ (e.styleBox.getSelectedId(), 1);

    // The eight toggle indices map to six families, two Guitar and two Piano; index 8 and -1 are
    // out of range and give an empty name.
    const char* families[] = { "Guitar", "Guitar", "Piano", "Piano", "Drums", "Bass", "Strings", "Synth", "" };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (ond::instrumentFamily (i), families[i]) << i;
    EXPECT_EQ (ond::instrumentFamily (-1), "");

    // Signed out, the sign-in overlay covers the window, in front of everything.
    EXPECT_TRUE (e.loginOverlay.isVisible());
    // Child order is stacking order, so a higher index means in front.
    EXPECT_GT (e.getIndexOfChildComponent (&e.loginOverlay), e.getIndexOfChildComponent (&e.captchaOverlay));

    for (auto* overlay : std::initializer_list<juce::Component*> { &e.captchaOverlay,
                                                                   &e.alignPromptOverlay, &e.aboutOverlay,
                                                                   &e.confirmOverlay, &e.netGlobe,
                                                                   &e.generateRing, &e.stemRing })
        EXPECT_FALSE (overlay->isVisible());

    // The overlays stack above every control.
    EXPECT_GT (e.getIndexOfChildComponent (&e.captchaOverlay), e.getIndexOfChildComponent (&e.generateButton));
}

TEST_F (EditorTest, SyncDecidesBetweenClearAndTheAlignmentBoxes)
{
    EXPECT_TRUE (editor->clearButton.isVisible());
    EXPECT_FALSE (editor->shiftBox.isVisible());

    // The flag is set before the editor is rebuilt, so what is checked is the state a newly built
    // window starts with.
    ondtest::internals (processor).inSync = true;
    makeEditor();
    EXPECT_FALSE (editor->clearButton.isVisible());
    EXPECT_TRUE (editor->shiftBox.isVisible());
    EXPECT_TRUE (editor->stretchBox.isVisible());
}

TEST_F (EditorTest, TheInstrumentPickerOpensInTheSpaceLeftOfTransposeTo)
{
    std::vector<ond::WorkflowView::MenuItem> menu;
    // Menu ids start at 1.
    for (const auto* name : { "Guitar", "Bass", "Drums", "Piano" })
        menu.push_back ({ (int) menu.size() + 1, name });

    // Hides the sign-in overlay so the snapshot shows the menu.
    editor->loginOverlay.setVisible (false); // for the snapshot
    const auto before = editor->getNumChildComponents();
    editor->showMenu (menu, OndalureAudioProcessorEditor::MenuAnchor::transposeButton, {});
    ASSERT_EQ (editor->getNumChildComponents(), before + 1);

    const auto shown = editor->getChildComponent (before)->getBounds();
    const auto button = editor->transposeButton.getBounds();
    // The menu's left edge is 180 pixels left of the button, so it fills the space to the button's
    // left without covering it.
    EXPECT_EQ (shown.getX(), button.getX() - 180) << shown.toString();
    EXPECT_GE (shown.getWidth(), 180) << "short names still get the whole area";
    EXPECT_FALSE (shown.intersects (button)) << "the button stays in view beside its menu";
    ondtest::snapshot (*editor, "editor_transpose_menu");

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismisses the menu and runs the message loop for 100 ms so it is gone before teardown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
