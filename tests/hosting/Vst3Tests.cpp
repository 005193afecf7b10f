// The shipped VST3 bundle as VST3 hosts meet it beyond what JUCE's own host shows: the
// program list through the format's unit interfaces, the factory bank as .vstpreset files
// read with the SDK's preset file code, and the editor view sized by a host that gives it
// sizes without asking first.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi",
                                     "-Wdeprecated-declarations", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Steinberg::FUnknownPrivate::iidEqual;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;

/** The bundle under test: the one just built, or the one of an installed tree when
    HOLLOWTIDE_INSTALLED_LIB names its lib folder (the package test). */
juce::File shippedVst3Bundle()
{
    if (const auto* lib = std::getenv ("HOLLOWTIDE_INSTALLED_LIB"); lib != nullptr && *lib != 0)
        return juce::File (lib).getChildFile ("vst3/Hollowtide.vst3");
    return juce::File (HOLLOWTIDE_VST3_BUNDLE).getLinkedTarget();
}

/** The factory bank as VST3 presets: the build's, or the installed tree's. */
juce::File shippedVst3Presets()
{
    if (const auto* lib = std::getenv ("HOLLOWTIDE_INSTALLED_LIB"); lib != nullptr && *lib != 0)
        return juce::File (lib).getSiblingFile ("share/vst3/presets/Orvalis/Hollowtide");
    return juce::File (HOLLOWTIDE_VST3_PRESETS);
}

juce::String toString (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** Holds a COM reference and releases it. */
template <typename Interface>
struct Ref
{
    Ref() = default;
    explicit Ref (Interface* p) : object (p) {}
    Ref (Ref&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    Ref& operator= (Ref&& other) noexcept
    {
        reset();
        object = std::exchange (other.object, nullptr);
        return *this;
    }
    ~Ref() { reset(); }

    void reset()
    {
        if (object != nullptr)
            object->release();
        object = nullptr;
    }

    Interface* operator->() const { return object; }
    Interface* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    Interface* object = nullptr;
};

template <typename Interface>
Ref<Interface> query (Steinberg::FUnknown* from, const Steinberg::TUID iid)
{
    void* result = nullptr;
    if (from != nullptr && from->queryInterface (iid, &result) == kResultOk)
        return Ref<Interface> (static_cast<Interface*> (result));
    return {};
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

bool applyPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f) : bytes (f) {}
        void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (bytes); }
        const juce::MemoryBlock& bytes;
        bool applied = false;
    } visitor (file);
    instance.getExtensions (visitor);
    return visitor.applied;
}

/** The bundle's binary, opened as a host opens it, and its class factory. */
class Module
{
public:
    explicit Module (const juce::File& bundle)
    {
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux/Hollowtide.so");
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW);
        if (handle == nullptr)
            return;

        using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
        if (auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
            factory.object = getFactory();
    }

    ~Module()
    {
        factory.reset();
        if (handle != nullptr)
            dlclose (handle);
    }

    Steinberg::IPluginFactory* getFactory() const { return factory.get(); }

    /** The class ID of the bundle's audio effect (its component). */
    Steinberg::FUID componentClass() const
    {
        for (Steinberg::int32 i = 0; factory && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return Steinberg::FUID::fromTUID (info.cid);
        }
        return {};
    }

private:
    void* handle = nullptr;
    Ref<Steinberg::IPluginFactory> factory;
};

/** An edit controller of the instance's component, made by the bundle's own factory and
    connected to the component as a host connects its controller. Hosts ask the controller
    for the program list and the editor view. */
class Controller
{
public:
    Controller (juce::AudioPluginInstance& instance, const juce::File& bundle)
        : module (bundle), component (componentOf (instance))
    {
        auto* factory = module.getFactory();
        Steinberg::TUID controllerClass {};
        void* created = nullptr;
        if (factory == nullptr || component == nullptr || component->getControllerClassId (controllerClass) != kResultTrue
            || factory->createInstance (controllerClass, Steinberg::Vst::IEditController_iid, &created) != kResultOk)
            return;

        controller.object = static_cast<Steinberg::Vst::IEditController*> (created);
        controller->initialize (nullptr);
        componentPoint = query<Steinberg::Vst::IConnectionPoint> (component, Steinberg::Vst::IConnectionPoint_iid);
        controllerPoint = query<Steinberg::Vst::IConnectionPoint> (controller.get(), Steinberg::Vst::IConnectionPoint_iid);
        connected = componentPoint && controllerPoint && controllerPoint->connect (componentPoint.get()) == kResultTrue;
    }

    ~Controller()
    {
        if (connected)
            controllerPoint->disconnect (componentPoint.get());
        if (controller)
            controller->terminate();
        controllerPoint.reset();
        componentPoint.reset();
        controller.reset();
    }

    bool isReady() const { return connected; }
    Steinberg::Vst::IEditController* get() const { return controller.get(); }

private:
    Module module;
    Steinberg::Vst::IComponent* component = nullptr;
    Ref<Steinberg::Vst::IEditController> controller;
    Ref<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool connected = false;
};

/** The names a host reads from a unit interface: program lists, and each list's programs. */
struct ProgramLists
{
    int lists = 0;
    Steinberg::Vst::ProgramListID rootUnitList = Steinberg::Vst::kNoProgramListId;
    std::vector<Steinberg::Vst::ProgramListInfo> infos;
    juce::StringArray names; // the programs of every list, in order
    bool everyCallSucceeded = true;
};

ProgramLists readProgramLists (Steinberg::Vst::IUnitInfo& units)
{
    ProgramLists result;
    result.lists = units.getProgramListCount();

    Steinberg::Vst::UnitInfo root {};
    result.everyCallSucceeded = units.getUnitInfo (0, root) == kResultTrue && root.id == Steinberg::Vst::kRootUnitId;
    result.rootUnitList = root.programListId;

    for (int i = 0; i < result.lists; ++i)
    {
        Steinberg::Vst::ProgramListInfo info {};
        result.everyCallSucceeded = result.everyCallSucceeded && units.getProgramListInfo (i, info) == kResultTrue;
        result.infos.push_back (info);

        for (int p = 0; p < info.programCount; ++p)
        {
            Steinberg::Vst::String128 name {};
            result.everyCallSucceeded = result.everyCallSucceeded && units.getProgramName (info.id, p, name) == kResultTrue;
            result.names.add (toString (name));
        }
    }
    return result;
}

/** A host project for JUCE's VST3 host holding the plug-in's state block for a document. */
juce::MemoryBlock hostStateFor (const juce::String& document)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) document.getNumBytesAsUTF8());
    block.append (&count, 4);
    block.append (document.toRawUTF8(), document.getNumBytesAsUTF8() + 1);

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

class HostedVst3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Where a user's host finds it: ~/.vst3.
        const auto shipped = shippedVst3Bundle();
        bundle = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Hollowtide.vst3");
        bundle.deleteRecursively();
        bundle.getParentDirectory().createDirectory();
        ASSERT_TRUE (shipped.copyDirectoryTo (bundle)) << shipped.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->setRateAndBufferSizeDetails (48000.0, 512);
            instance->prepareToPlay (48000.0, 512);
        }
        return instance;
    }

    static std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (int i = 0; i < 16; ++i)
            values.push_back (instance.getParameters()[i]->getValue());
        return values;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    juce::File bundle;
};

const char* const storedNames[] = { nullptr, "Power", "Boost", "EchoMode", "Blend", "Feedback", "Delay",
                                     "ModulationAmount", "TempoSync", "StereoMode", "StereoSpread",
                                     "Ducking", "DelayExtension", "InputGain", "OutputGain", "Mix" };
} // namespace

TEST_F (HostedVst3, TheProgramListNamesItsOneProgramAfterThePreset)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // One program and no program-change parameter: the sixteen and the bypass stay as they are.
    EXPECT_EQ (instance->getParameters().size(), 17);
    EXPECT_EQ (instance->getNumPrograms(), 0) << "a program-change parameter would make JUCE's host list programs";

    Controller controller (*instance, bundle);
    ASSERT_TRUE (controller.isReady());

    // Hosts ask the controller; the component answers the same.
    auto fromController = query<Steinberg::Vst::IUnitInfo> (controller.get(), Steinberg::Vst::IUnitInfo_iid);
    auto fromComponent = query<Steinberg::Vst::IUnitInfo> (componentOf (*instance), Steinberg::Vst::IUnitInfo_iid);
    ASSERT_TRUE (fromController);
    ASSERT_TRUE (fromComponent);

    const auto expectNamed = [&] (const juce::String& expected)
    {
        for (auto* units : { fromController.get(), fromComponent.get() })
        {
            const auto lists = readProgramLists (*units);
            EXPECT_TRUE (lists.everyCallSucceeded);
            ASSERT_EQ (lists.lists, 1);
            EXPECT_EQ (lists.rootUnitList, lists.infos[0].id) << "the root unit holds the list";
            EXPECT_NE (toString (lists.infos[0].name).toStdString(), "");
            ASSERT_EQ (lists.infos[0].programCount, 1);
            EXPECT_EQ (lists.names.joinIntoString (", ").toStdString(), expected.toStdString())
                << "every program of a list has a name";
        }
    };

    // A new instance has loaded its init preset from the factory bank it installed.
    expectNamed ("00 - INIT");

    // A factory preset applied from the host's preset browser names the program.
    const auto canyon = shippedVst3Presets().getChildFile ("07 Canyon.vstpreset");
    juce::MemoryBlock file;
    ASSERT_TRUE (canyon.loadFileAsData (file)) << canyon.getFullPathName();
    ASSERT_TRUE (applyPresetFile (*instance, file));
    expectNamed ("07 Canyon");

    // A project whose sound carries no preset name: "Default", never an empty entry.
    const auto project = hostStateFor ("<Hollowtide_Preset presetName=\"\" Power=\"1\" Feedback=\"0.5\"/>");
    instance->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_NEAR (instance->getParameters()[5]->getValue(), 0.5f, 1.0e-6f) << "the project was applied";
    expectNamed ("Default");
}

TEST_F (HostedVst3, EachFactoryPresetFileGivesItsPresetsSound)
{
    auto ovps = juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp");
    ovps.sort();
    ASSERT_GT (ovps.size(), 20);

    const auto folder = shippedVst3Presets();
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), ovps.size())
        << "one file per preset of the bank, and no other";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto componentClass = Module (bundle).componentClass();
    ASSERT_TRUE (componentClass.isValid());
    auto& bypass = *instance->getParameters()[16];

    for (const auto& ovp : ovps)
    {
        const auto name = ovp.getFileNameWithoutExtension();
        SCOPED_TRACE (name);

        // Named as the preset bar names the preset.
        const auto file = folder.getChildFile (name + ".vstpreset");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();

        // Read with the SDK's own code: one chunk, the component state, for the bundle's
        // component class.
        {
            Ref<Steinberg::MemoryStream> stream (new Steinberg::MemoryStream (bytes.getData(), (Steinberg::TSize) bytes.getSize()));
            Steinberg::Vst::PresetFile preset (stream.get());
            ASSERT_TRUE (preset.readChunkList());
            EXPECT_TRUE (preset.contains (Steinberg::Vst::kComponentState));
            EXPECT_FALSE (preset.contains (Steinberg::Vst::kControllerState));
            EXPECT_TRUE (preset.getClassID() == componentClass) << "the bundle's component class";
        }

        // Something else first, so that a preset that does not apply shows; the host's
        // bypass on for every other preset.
        for (int i = 1; i < 16; ++i)
            instance->getParameters()[i]->setValueNotifyingHost (0.3f);
        const auto bypassed = ovps.indexOf (ovp) % 2 == 1 ? 1.0f : 0.0f;
        bypass.setValueNotifyingHost (bypassed);

        // Applied as a VST3 host applies a preset file: the SDK's PresetFile::loadPreset hands
        // the component state to IComponent::setState and to the controller, after checking
        // the file's class ID against the component's.
        ASSERT_TRUE (applyPresetFile (*instance, bytes)) << "the file's class is the bundle's component";

        // The host hears of the new values once the plug-in's controller tells it, after
        // the host's own call has returned (hosts may hold a lock around that call).
        const auto document = juce::parseXML (ovp);
        ASSERT_NE (document, nullptr);
        const auto applied = [&]
        {
            const auto values = valuesOf (*instance);
            for (int i = 1; i < 16; ++i)
                if (std::abs (values[(size_t) i] - document->getDoubleAttribute (storedNames[i])) > 1.0e-6)
                    return false;
            return true;
        };
        for (int waited = 0; waited < 40 && ! applied(); ++waited)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const auto values = valuesOf (*instance);
        for (int i = 1; i < 16; ++i)
        {
            ASSERT_TRUE (document->hasAttribute (storedNames[i])) << storedNames[i];
            EXPECT_NEAR (values[(size_t) i], document->getDoubleAttribute (storedNames[i]), 1.0e-6) << storedNames[i];
        }
        EXPECT_EQ (bypass.getValue(), bypassed) << "a preset leaves the host's bypass as it was";
    }
}

namespace
{
/** The host's side of an editor view: the plug-in frame and the run loop a Linux VST3 host
    gives its plug-ins, and a native window to embed the view in. Like some hosts, it sizes
    the view to its own window without asking the view first (onSize straight away); like
    every host, it follows the view's own resize requests. */
class HostFrame final : public Steinberg::IPlugFrame,
                        public Steinberg::Linux::IRunLoop
{
public:
    HostFrame()
    {
        window.setOpaque (true);
        window.setSize (700, 600);
        window.addAndMakeVisible (embedding);
        embedding.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~HostFrame()
    {
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
    }

    bool attach (Steinberg::IPlugView& viewToShow)
    {
        view = &viewToShow;
        if (view->setFrame (this) != kResultTrue)
            return false;

        Steinberg::ViewRect size {};
        view->getSize (&size);
        setWindowSize (size);
        return view->attached (reinterpret_cast<void*> (embedding.getHostWindowID()), Steinberg::kPlatformTypeX11EmbedWindowID)
               == kResultTrue;
    }

    void detach()
    {
        if (view == nullptr)
            return;
        embedding.removeClient(); // as JUCE's own host does, before the view goes
        view->removed();
        view->setFrame (nullptr);
        view = nullptr;
    }

    /** The host's window takes a size, and the view is told, as a host does when the user
        drags its window. */
    void resizeWindowTo (Steinberg::ViewRect size)
    {
        setWindowSize (size);
        view->onSize (&size);
    }

    std::vector<Steinberg::ViewRect> resizeRequests;

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* from, Steinberg::ViewRect* newSize) override
    {
        if (from != view || newSize == nullptr)
            return Steinberg::kInvalidArgument;

        resizeRequests.push_back (*newSize);
        setWindowSize (*newSize);
        from->onSize (newSize); // the host confirms the size it gave the window
        return kResultTrue;
    }

    // IRunLoop: the plug-in's event sources, served by this process's message loop.
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;

        auto& forFd = handlers[fd];
        if (forFd.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
            {
                const auto copy = handlers[ready];
                for (auto* h : copy)
                    h->onFDIsSet (ready);
            });
        forFd.push_back (handler);
        return kResultTrue;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            auto& forFd = it->second;
            forFd.erase (std::remove (forFd.begin(), forFd.end(), handler), forFd.end());
            if (forFd.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }
        return kResultTrue;
    }

    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kNotImplemented;
    }

    // FUnknown: owned by the test.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (iidEqual (iid, Steinberg::IPlugFrame_iid) || iidEqual (iid, Steinberg::FUnknown_iid))
            *object = static_cast<Steinberg::IPlugFrame*> (this);
        else if (iidEqual (iid, Steinberg::Linux::IRunLoop_iid))
            *object = static_cast<Steinberg::Linux::IRunLoop*> (this);
        else
            return (*object = nullptr), Steinberg::kNoInterface;
        return kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    void setWindowSize (const Steinberg::ViewRect& size)
    {
        window.setSize (size.getWidth(), size.getHeight());
        embedding.setBounds (window.getLocalBounds());
    }

    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } window;
    juce::XEmbedComponent embedding { true, false };
    Steinberg::IPlugView* view = nullptr;
    std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> handlers;
};

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

Steinberg::ViewRect rectOf (int width, int height) { return { 0, 0, width, height }; }

juce::String sizeText (const Steinberg::ViewRect& r)
{
    return juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}

Steinberg::ViewRect sizeOf (Steinberg::IPlugView& view)
{
    Steinberg::ViewRect size {};
    EXPECT_EQ (view.getSize (&size), kResultTrue);
    return size;
}

/** The whole pedal and nothing else: the panel is 7:6, so at width w it is 6w/7 high. */
bool showsThePedalExactly (const Steinberg::ViewRect& r)
{
    return std::abs (7 * r.getHeight() - 6 * r.getWidth()) < 7 && r.getWidth() >= 466 && r.getWidth() <= 1050;
}
} // namespace

namespace
{
/** A host's component handler that, like Ardour 7.3's, takes the same lock in
    restartComponent that the host holds while it calls setComponentState: told from inside
    that call, such a host waits for itself for ever. This one notes the fault instead of
    waiting, and counts the calls that came at a time it could take them. */
class LockingComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    /** The host's state load: the lock held around the controller's setComponentState. */
    void loadState (Steinberg::Vst::IEditController& controller, Steinberg::IBStream& stream)
    {
        loadingThread = std::this_thread::get_id();
        loading = true;
        controller.setComponentState (&stream);
        loading = false;
    }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if (loading && std::this_thread::get_id() == loadingThread)
            ++callsThatWouldFreeze;
        else if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            ++paramValuesChanged;
        return kResultOk;
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return kResultOk; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (iidEqual (iid, Steinberg::Vst::IComponentHandler_iid) || iidEqual (iid, Steinberg::FUnknown_iid))
        {
            *object = static_cast<Steinberg::Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::atomic<int> callsThatWouldFreeze { 0 }, paramValuesChanged { 0 };

private:
    std::atomic<bool> loading { false };
    std::thread::id loadingThread;
};
} // namespace

/** Ardour 7.3 applies a preset from its own list (and a project) by calling the controller's
    setComponentState while it holds a lock that its restartComponent takes too. The plug-in
    tells it of the new values only after the call has returned: from its own message thread,
    or, with the editor open, from the host's run loop on the host's thread. */
TEST_F (HostedVst3, AHostThatLocksAroundSetComponentStateIsToldOfTheValuesAfterwards)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto* component = componentOf (*instance);
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock canyon;
    ASSERT_TRUE (shippedVst3Presets().getChildFile ("07 Canyon.vstpreset").loadFileAsData (canyon));

    for (const auto withEditor : { false, true })
    {
        SCOPED_TRACE (withEditor ? "with the editor open" : "without an editor");
        if (withEditor && std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X server (tools/test.sh starts Xvfb)";

        Controller controller (*instance, bundle);
        ASSERT_TRUE (controller.isReady());
        LockingComponentHandler host;
        ASSERT_EQ (controller.get()->setComponentHandler (&host), kResultOk);

        Ref<Steinberg::IPlugView> view;
        std::unique_ptr<HostFrame> frame;
        if (withEditor)
        {
            view = Ref<Steinberg::IPlugView> (controller.get()->createView (Steinberg::Vst::ViewType::kEditor));
            ASSERT_TRUE (view);
            frame = std::make_unique<HostFrame>();
            ASSERT_TRUE (frame->attach (*view.get()));
            runMessages (200);
        }

        // The factory preset as the host loads it: the component's state, then the
        // controller's setComponentState under the host's lock.
        Ref<Steinberg::MemoryStream> presetStream (new Steinberg::MemoryStream (canyon.getData(), (Steinberg::TSize) canyon.getSize()));
        Steinberg::Vst::PresetFile preset (presetStream.get());
        ASSERT_TRUE (preset.readChunkList());
        const auto* entry = preset.getEntry (Steinberg::Vst::kComponentState);
        ASSERT_NE (entry, nullptr);
        juce::MemoryBlock state (static_cast<const char*> (canyon.getData()) + entry->offset, (size_t) entry->size);

        for (int load = 0; load < 3; ++load)
        {
            Ref<Steinberg::MemoryStream> forComponent (new Steinberg::MemoryStream (state.getData(), (Steinberg::TSize) state.getSize()));
            ASSERT_EQ (component->setState (forComponent.get()), kResultOk);
            Ref<Steinberg::MemoryStream> forController (new Steinberg::MemoryStream (state.getData(), (Steinberg::TSize) state.getSize()));
            host.loadState (*controller.get(), *forController.get());
        }
        EXPECT_EQ (host.callsThatWouldFreeze.load(), 0) << "told from inside the host's locked call: the host would freeze";

        for (int waited = 0; waited < 40 && host.paramValuesChanged.load() == 0; ++waited)
            runMessages (50);
        EXPECT_GE (host.paramValuesChanged.load(), 1) << "the host is told of the new values";

        if (withEditor)
        {
            frame->detach();
            view.reset();
            runMessages (100);
        }
        EXPECT_EQ (controller.get()->setComponentHandler (nullptr), kResultOk);
    }
}

TEST_F (HostedVst3, TheEditorTellsTheHostTheSizeItTakesAndKeepsIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (tools/test.sh starts Xvfb)";

    juce::MemoryBlock project;
    Steinberg::ViewRect lastSize {};
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        Controller controller (*instance, bundle);
        ASSERT_TRUE (controller.isReady());

        Ref<Steinberg::IPlugView> view (controller.get()->createView (Steinberg::Vst::ViewType::kEditor));
        ASSERT_TRUE (view);
        EXPECT_EQ (view->canResize(), kResultTrue);
        HostFrame host;
        ASSERT_TRUE (host.attach (*view.get()));
        runMessages (300);
        EXPECT_EQ (sizeText (sizeOf (*view.get())), "700 x 600");

        struct Case { int width, height; const char* what; };
        const Case cases[] = {
            { 800, 716, "taller than the pedal: the band below it" },
            { 933, 700, "wider than the pedal" },
            { 1300, 1200, "above the largest size" },
            { 300, 250, "below the smallest size" },
            { 1000, 1000, "square" },
            { 700, 600, "the pedal's own proportions" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", " + c.what);

            // A host that asks first (IPlugView::checkSizeConstraint) gets a size that shows
            // the pedal exactly, takes it, and is asked for no other.
            auto asked = rectOf (c.width, c.height);
            ASSERT_EQ (view->checkSizeConstraint (&asked), kResultTrue);
            EXPECT_TRUE (showsThePedalExactly (asked)) << sizeText (asked);
            host.resizeRequests.clear();
            host.resizeWindowTo (asked);
            runMessages (100);
            EXPECT_EQ (sizeText (sizeOf (*view.get())), sizeText (asked));
            EXPECT_TRUE (host.resizeRequests.empty()) << sizeText (host.resizeRequests.front());

            // A host that does not ask: the view takes the host's size for a moment, then
            // asks for the size it answers above, and the host's window follows.
            host.resizeRequests.clear();
            host.resizeWindowTo (rectOf (c.width, c.height));
            runMessages (300);

            const auto taken = sizeOf (*view.get());
            EXPECT_EQ (sizeText (taken), sizeText (asked));
            EXPECT_TRUE (showsThePedalExactly (taken)) << sizeText (taken);
            if (asked.getWidth() != c.width || asked.getHeight() != c.height)
            {
                ASSERT_FALSE (host.resizeRequests.empty()) << "the host is told";
                EXPECT_EQ (sizeText (host.resizeRequests.back()), sizeText (taken));
            }
        }

        // Left at a size of the user's choosing, closed and opened again.
        host.resizeWindowTo (rectOf (900, 800));
        runMessages (300);
        lastSize = sizeOf (*view.get());
        EXPECT_TRUE (showsThePedalExactly (lastSize)) << sizeText (lastSize);
        host.detach();
        view.reset();
        runMessages (100);

        Ref<Steinberg::IPlugView> reopened (controller.get()->createView (Steinberg::Vst::ViewType::kEditor));
        ASSERT_TRUE (reopened);
        EXPECT_EQ (sizeText (sizeOf (*reopened.get())), sizeText (lastSize)) << "the editor opens again at its size";
        reopened.reset();
        runMessages (100);

        instance->getStateInformation (project);
    }

    // The project reopened: the editor opens at the size it had, showing the whole pedal.
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (project.getData(), (int) project.getSize());
    Controller controller (*instance, bundle);
    ASSERT_TRUE (controller.isReady());
    Ref<Steinberg::IPlugView> view (controller.get()->createView (Steinberg::Vst::ViewType::kEditor));
    ASSERT_TRUE (view);
    HostFrame host;
    ASSERT_TRUE (host.attach (*view.get()));
    runMessages (300);
    EXPECT_EQ (sizeText (sizeOf (*view.get())), sizeText (lastSize));
    host.detach();
    view.reset();
    runMessages (100);
}
