#pragma once

#include "core/BackgroundWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The about panel: the maker's picture (downloaded from the website) and name, the
    application logo, name and version, and the licence notice. Message thread only.
*/
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay();

    /** The picture at the top of the card; an invalid image leaves the place empty. */
    void setAboutImage (const juce::Image& image);

    /** Shows the picture from `url` (a PNG or JPEG on the website): at once when it was
        loaded before, else after a background download (8 s connection time-out, at most
        1 MiB, within the page deadline). A failed or larger download leaves the place empty.
    */
    void loadAboutImage (const juce::String& url);

    /** Where the download runs: the processor's job runner (set by the window). */
    ond::BackgroundRunner runInBackground;

    /** True once the picture has been set or downloaded. */
    bool hasAboutImage() const { return aboutImage.isValid(); }

    /** The card's bounds inside the overlay. */
    juce::Rectangle<int> cardBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* makerName = "Ondalure Project";
    static constexpr const char* legalNotice = "Free software: GNU General Public License v3.\n"
                                               "Provided as is, without any warranty.";

    juce::Image logo;         ///< the application logo beside the product name
    juce::String versionText; ///< "Version " and the plug-in's version
    juce::TextButton closeButton { "X" };
    std::function<void()> onClose;

private:
    juce::Image aboutImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
