// The LV2 UI: the plug-in's editor inside the host's window (ui:parent), sized at the
// editor's fixed proportions, and the other half of the control ports: every value the
// plug-in takes on without the host (a knob turned on the pedal, a preset from the preset
// bar, a restored state) is written to its port, so the host's own controls and automation
// lanes show what the pedal shows.
#include "shell/lv2/Lv2MessageLoop.h"
#include "shell/lv2/Lv2ParentWindow.h"
#include "shell/lv2/Lv2Plugin.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <limits>

namespace orvalis::lv2
{
namespace
{

class Lv2Ui final : private juce::Component,
                    private juce::ComponentListener
{
public:
    Lv2Ui (HollowtideAudioProcessor& processorToUse, LV2UI_Write_Function writeFunction,
           LV2UI_Controller controllerToUse, void* parent, const LV2UI_Resize* hostResize, float scale)
        : processor (processorToUse), write (writeFunction), controller (controllerToUse),
          resizeFeature (hostResize), parentWindow (parent)
    {
        knownPort.fill (std::numeric_limits<float>::quiet_NaN());
        lastNormalised.fill (std::numeric_limits<float>::quiet_NaN());

        for (size_t i = 0; i < parameterCatalogue.size(); ++i)
            parameters[i] = &processor.parameter (parameterCatalogue[i].key);

        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        if (scale > 0.0f && scale != 1.0f)
            editor->setScaleFactor (scale);

        setOpaque (true);
        takeEditorsSize();
        addAndMakeVisible (*editor);
        addToDesktop (0, parent);
        setVisible (true);
        editor->addComponentListener (this);
        tellHostTheSize();
        lastParentSize = parentWindowSize (parentWindow);
    }

    ~Lv2Ui() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        // The window goes while the host's thread still handles the messages: once the
        // members are gone the plug-in's own message thread takes over, and must find no
        // window of ours (nor its repaints) left.
        removeFromDesktop();
        messages.dispatchPending();
    }

    bool hasEditor() const noexcept { return editor != nullptr; }
    LV2UI_Widget getWidget() { return (LV2UI_Widget) getWindowHandle(); }

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        if (format == 0 && bufferSize == sizeof (float) && buffer != nullptr && parameterOfPort (port) != nullptr)
            knownPort[port - firstParameter] = *static_cast<const float*> (buffer);
    }

    int idle()
    {
        messages.dispatchPending();
        followParent();
        writeChangedValues();
        return 0;
    }

    /** The host gives the window a size: the editor takes the largest one inside it at its
        proportions, and the host hears back the size it took (a host that listens fits its
        window to it; one that does not shows the panel's ground beside the pedal). */
    int hostResized (int width, int height)
    {
        if (editor == nullptr || width <= 0 || height <= 0)
            return 1;

        setSize (width, height);
        if (editor->getWidth() != width || editor->getHeight() != height)
            tellHostTheSize();
        return 0;
    }

private:
    /** What the editor leaves free when the window is not at its proportions: the colour
        the editor names for the ground around it. */
    void paint (juce::Graphics& g) override
    {
        g.fillAll (editor != nullptr ? editor->findColour (juce::ResizableWindow::backgroundColourId)
                                     : juce::Colours::black);
    }

    /** The window's size changed (the host's window followed, or the host resized it):
        the editor takes the largest size inside it at its proportions, centred. */
    void resized() override
    {
        if (editor == nullptr || sizingToEditor)
            return;
        const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
        editor->setBounds (editorBoundsInside (getLocalBounds()));
    }

    juce::Rectangle<int> editorBoundsInside (juce::Rectangle<int> area) const
    {
        const auto* constrainer = editor->getConstrainer();
        const auto aspect = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
        if (aspect <= 0.0 || area.isEmpty())
            return editor->getBounds();

        auto width = juce::jmin ((double) area.getWidth(), std::floor ((double) area.getHeight() * aspect));
        width = juce::jlimit ((double) constrainer->getMinimumWidth(), (double) constrainer->getMaximumWidth(), width);
        const auto height = std::floor (width / aspect + 0.5);
        return juce::Rectangle<int> ((int) width, (int) height).withCentre (area.getCentre());
    }

    /** Hosts that embed the window through a toolkit (suil in jalv, for one) resize the
        parent window to their own and never call the resize interface: the window follows
        the parent's size, looked at a few times a second from the host's idle calls (one
        round trip to the X server). A size the parent has before the host lays it out
        (smaller than the smallest editor) is not followed. */
    void followParent()
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (editor == nullptr || parentWindow == nullptr || now - lastParentLook < parentLookIntervalMs)
            return;
        lastParentLook = now;

        const auto size = parentWindowSize (parentWindow);
        if (size == lastParentSize)
            return;
        lastParentSize = size;

        const auto* constrainer = editor->getConstrainer();
        if (constrainer != nullptr && (size.x < constrainer->getMinimumWidth() || size.y < constrainer->getMinimumHeight()))
            return;
        if (size.x > 0 && size.y > 0 && size != juce::Point<int> (getWidth(), getHeight()))
            setSize (size.x, size.y);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized || resizingForHost)
            return;
        takeEditorsSize();
        tellHostTheSize();
    }

    /** The window to the size the editor chose for itself (its corner, its size menu). */
    void takeEditorsSize()
    {
        const juce::ScopedValueSetter<bool> sizing (sizingToEditor, true);
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getWidth(), editor->getHeight());
    }

    void tellHostTheSize()
    {
        if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
            resizeFeature->ui_resize (resizeFeature->handle, editor->getWidth(), editor->getHeight());
    }

    /** Writes each parameter that changed since the last look, unless its port already
        holds the value (a change that came from the port). After a restore every port is
        compared, since a restore may leave parameters locked against presets as they were. */
    void writeChangedValues()
    {
        const auto restores = processor.getHostRestoreCount();
        const auto compareAll = restores != lastRestoreCount;
        lastRestoreCount = restores;

        for (size_t i = 0; i < parameterCatalogue.size(); ++i)
        {
            if (parameters[i] == nullptr)
                continue;

            const auto normalised = parameters[i]->getValue();
            if (normalised == lastNormalised[i] && ! compareAll)
                continue;
            lastNormalised[i] = normalised;

            const auto& info = parameterCatalogue[i];
            const auto value = portValueFor (info, normalised);
            const auto tolerance = 1.0e-5f * (portMaximum (info) - portMinimum (info));
            if (std::abs (value - knownPort[i]) <= tolerance)
                continue;

            knownPort[i] = value;
            write (controller, firstParameter + (uint32_t) i, sizeof (float), 0, &value);
        }
    }

    HollowtideAudioProcessor& processor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resizeFeature;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    HostDrivenMessages messages; // before the editor, so it outlives it
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false, sizingToEditor = false;

    void* parentWindow = nullptr;
    juce::Point<int> lastParentSize;
    juce::uint32 lastParentLook = 0;
    static constexpr juce::uint32 parentLookIntervalMs = 100;

    std::array<juce::AudioProcessorParameter*, parameterCatalogue.size()> parameters {};
    std::array<float, parameterCatalogue.size()> knownPort {}, lastNormalised {};
    int lastRestoreCount = -1;
};

Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    void* parent = nullptr;
    Lv2Instance* instance = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;

    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        const auto* uri = (*f)->URI;
        if (std::strcmp (uri, LV2_UI__parent) == 0)
            parent = (*f)->data;
        else if (std::strcmp (uri, LV2_INSTANCE_ACCESS_URI) == 0)
            instance = static_cast<Lv2Instance*> ((*f)->data);
        else if (std::strcmp (uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*> ((*f)->data);
        else if (std::strcmp (uri, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*> ((*f)->data);
        else if (std::strcmp (uri, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*> ((*f)->data);
    }

    if (parent == nullptr || instance == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    // A host on a high-density screen names its scale.
    auto scale = 1.0f;
    if (map != nullptr && options != nullptr)
    {
        const auto scaleKey = map->map (map->handle, LV2_UI__scaleFactor);
        const auto floatType = map->map (map->handle, LV2_ATOM__Float);
        for (auto* o = options; o->key != 0; ++o)
            if (o->key == scaleKey && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
                if (const auto s = *static_cast<const float*> (o->value); s >= 0.5f && s <= 8.0f)
                    scale = s;
    }

    auto ui = std::make_unique<Lv2Ui> (instance->getProcessor(), write, controller, parent, resize, scale);
    if (! ui->hasEditor())
        return nullptr;

    *widget = ui->getWidget();
    return ui.release();
}

const void* uiExtensionData (const char* uri)
{
    // A failed idle call asks the host to close the UI (non-zero); a failed resize refuses it.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h) { return guarded (1, [&] { return uiOf (h).idle(); }); } };
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle h, int width, int height)
                                       { return guarded (1, [&] { return uiOf (h).hostResized (width, height); }); } };

    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

} // namespace
} // namespace orvalis::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor {
        JucePlugin_LV2URI ":UI",
        [] (const LV2UI_Descriptor* d, const char* uri, const char* path, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
        {
            return orvalis::lv2::guarded<LV2UI_Handle> (nullptr, [&]
            { return orvalis::lv2::instantiateUi (d, uri, path, write, controller, widget, features); });
        },
        [] (LV2UI_Handle h) { orvalis::lv2::guarded (0, [&] { delete &orvalis::lv2::uiOf (h); return 0; }); },
        [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { orvalis::lv2::guarded (0, [&] { orvalis::lv2::uiOf (h).portEvent (port, size, format, buffer); return 0; }); },
        orvalis::lv2::uiExtensionData
    };

    return index == 0 ? &descriptor : nullptr;
}
