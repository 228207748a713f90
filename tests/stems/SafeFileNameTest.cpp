/*
 * Checks that names given by a server become one plain file name and that only direct children
 * count as inside a folder. For "../../etc/passwd" the slashes become underscores, giving
 * ".._.._etc_passwd", and the leading dots are dropped, leaving "_.._etc_passwd". Control and
 * reserved characters vanish, and a name left empty or made only of dots becomes "file".
 */
#include "stems/SafeFileName.h"

#include <gtest/gtest.h>

TEST (SafeFileName, ServerNamesNeverLeaveTheirFolder)
{
    const auto folder = juce::File::createTempFile ("stems");
    const struct { const char* given; const char* expected; } cases[] = {
        { "bass", "bass" },
        { "Drums & Perc 2", "Drums & Perc 2" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "..\\..\\evil", "_.._evil" },
        { "/abs/path", "_abs_path" },
        { "..", "file" },
        { ".", "file" },
        { "", "file" },
        { ".hidden", "hidden" },
        { "a\nb\tc", "abc" },
        { "what?*:<>|\"", "what" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ond::safeFileName (c.given), juce::String (c.expected)) << c.given;

        const auto child = ond::safeChildFile (folder, c.given);
        // Whatever the given name, the child file must sit directly in the folder.
        EXPECT_EQ (child.getParentDirectory(), folder) << c.given;
    }
}

TEST (SafeFileName, OnlyDirectChildrenLieInsideTheFolder)
{
    const auto folder = juce::File::createTempFile ("stems");
    // The sibling whose name begins with the folder's own name must count as outside, as must the
    // folder itself and a default File.
    const struct { juce::File file; bool inside; } cases[] = {
        { folder.getChildFile ("bass.wav"), true },
        { folder.getChildFile ("sub/bass.wav"), false },
        { folder, false },
        { folder.getSiblingFile (folder.getFileName() + "2").getChildFile ("bass.wav"), false },
        { folder.getParentDirectory().getChildFile ("bass.wav"), false },
        { juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ond::liesInside (c.file, folder), c.inside) << c.file.getFullPathName();
}
