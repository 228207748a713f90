#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ond
{
/** A file sent with a form, as multipart/form-data. */
struct HttpUpload
{
    juce::String field;    ///< the form field that carries it
    juce::File file;
    juce::String mimeType;
};

/** A form to post: its fields are `url`'s parameters; with files it goes as
    multipart/form-data, else URL-encoded.
*/
struct HttpForm
{
    juce::URL url;
    std::vector<HttpUpload> files;

    [[nodiscard]] HttpForm withParameter (const juce::String& name, const juce::String& value) const
    {
        return { url.withParameter (name, value), files };
    }

    [[nodiscard]] HttpForm withFileToUpload (const juce::String& field, const juce::File& file,
                                             const juce::String& mimeType) const
    {
        auto form = *this;
        form.files.push_back ({ field, file, mimeType });
        return form;
    }
};
} // namespace ond
