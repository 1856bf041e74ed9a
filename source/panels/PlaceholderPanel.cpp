/*
 * Builds a generic plate for any module kind from its title, subtitle and port lists. The
 * constructor makes one Jack per input port and then per output port, labelled in capitals.
 * resized places them in rows under the header and works out the IN and OUT boxes, which
 * paintPanel draws; a kind with no ports of one side gets no box for it.
 */
#include "panels/PlaceholderPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
juce::String titleOf (const juce::String& kindCode)
{
    const auto* kind = kinds::find (kindCode);
    // An unknown code still gets a title, its code in capitals, and an empty subtitle.
    return kind != nullptr ? juce::String (kind->title) : kindCode.toUpperCase();
}

juce::String subtitleOf (const juce::String& kindCode)
{
    const auto* kind = kinds::find (kindCode);
    return kind != nullptr ? juce::String (kind->subtitle) : juce::String();
}

constexpr int margin = 18;
constexpr int pitchX = 40;
constexpr int pitchY = 46;

// Places jacks row by row inside `area` from its top-left corner; returns the
// height the rows took.
int placeRows (std::vector<std::unique_ptr<Jack>>& jacks, juce::Rectangle<int> area)
{
    // jmax keeps at least one jack per row; e.g. width 164 fits 4 per row, so 6 jacks take 2 rows,
    // 92 px.
    const int perRow = juce::jmax (1, area.getWidth() / pitchX);
    for (size_t i = 0; i < jacks.size(); ++i)
    {
        const int col = (int) i % perRow, row = (int) i / perRow;
        jacks[i]->setTopLeftPosition (area.getX() + col * pitchX, area.getY() + row * pitchY);
    }
    const int rows = ((int) jacks.size() + perRow - 1) / perRow;
    return rows * pitchY;
}
} // namespace

PlaceholderPanel::PlaceholderPanel (const PanelArgs& args)
    : PanelBase (titleOf (args.kindCode), subtitleOf (args.kindCode), args.tag)
{
    const auto makeJacks = [&] (const ports::PortList& list, Jack::Dir dir, std::vector<std::unique_ptr<Jack>>& out)
    {
        // Indices count within each list, so the first input and the first output both take 0.
        int index = 0;
        for (const auto& port : list)
        {
            out.push_back (std::make_unique<Jack> (args.host, args.graphIndex, index++, dir, port.kind,
                                                   juce::String (port.name).toUpperCase()));
            addAndMakeVisible (*out.back());
        }
    };
    const auto kindPorts = ports::portsOf (args.kindCode.toStdString());
    makeJacks (kindPorts.inputs, Jack::input, inputJacks);
    makeJacks (kindPorts.outputs, Jack::output, outputJacks);
}

PlaceholderPanel::~PlaceholderPanel() = default;

void PlaceholderPanel::resized()
{
    // The top 62 px are left to the header, and the width is held to at least one jack pitch.
    auto area = getLocalBounds().reduced (margin, 0).withTrimmedTop (62);
    area.setWidth (juce::jmax (pitchX, area.getWidth()));

    const int inputsHeight = inputJacks.empty() ? 0 : placeRows (inputJacks, area.reduced (8, 0));
    // The box is 8 px taller than the rows and raised 10 px, so it frames the jacks with room for
    // its label.
    inputArea = inputJacks.empty() ? juce::Rectangle<int>()
                                   : area.withHeight (inputsHeight + 8).translated (0, -10);

    // Outputs start 24 px below the inputs, or at the top when there are none.
    auto rest = area.withTrimmedTop (inputsHeight + (inputJacks.empty() ? 0 : 24));
    const int outputsHeight = outputJacks.empty() ? 0 : placeRows (outputJacks, rest.reduced (8, 0));
    outputArea = outputJacks.empty() ? juce::Rectangle<int>()
                                     : rest.withHeight (outputsHeight + 8).translated (0, -10);
}

void PlaceholderPanel::paintPanel (juce::Graphics& g)
{
    if (! inputArea.isEmpty())
        sectionBox (g, inputArea, "IN");
    if (! outputArea.isEmpty())
        sectionBox (g, outputArea, "OUT");
}

} // namespace velunk
