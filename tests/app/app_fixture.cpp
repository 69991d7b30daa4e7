/*
 * Gives the window's tests one application object for the whole process and, for each test, a form
 * built over the fixture's link, clock, ui, settings and folder. SetUp prepares the settings and
 * the usual answer to the repeated PIN question; start then builds the form. makeAllPanels and
 * shownPanels use that form unchecked, so start has to come first.
 */
#include "app_fixture.h"

#include "app/exception_hook.h"
#include "frequency/factory_fields.h"
#include "systems/system.h"

namespace nx410::testing {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt refers to argc and argv for as long as the application lives, hence static.
    static int argc = 1;
    static char name[] = "nx410-app-test";
    static char* argv[] = {name, nullptr};
    new Application(argc, argv); // lives until the process ends
}

namespace {
// The application object must be a QApplication before anything else makes a core one.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ensureApplication(); }
};
// Registered during static initialisation, so its SetUp runs before the first test; googletest
// owns the object.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

void AppTest::SetUp()
{
    ensureApplication();
    ASSERT_TRUE(dir.isValid());
    settings.setFactorySwitch(kTestSwitch);
    settings.setDefaultOperatorPin(kTestDefaultPin);
    // "Powtórz nowy kod PIN" is answered as by an installer who types the factory panel's new
    // PIN again correctly, unless a test queues another answer.
    ui.newPinAgainByDefault = [this] {
        // Checked when the question is asked: the form does not exist yet during SetUp.
        if (!form)
            return PinAnswer{PinAnswer::Kind::Cancel, {}};
        return PinAnswer{PinAnswer::Kind::Ok, form->factoryModel().plainText(factory_fields::FPIN)};
    };
}

TForm1& AppTest::start(QStringList arguments)
{
    arguments.prepend(QStringLiteral("nx410-setup"));
    // On a second start the earlier form is destroyed, and references to it dangle.
    form = std::make_unique<TForm1>(link, clock, ui, settings, dir.path(), arguments);
    return *form;
}

QByteArray AppTest::readFile(const QString& name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void AppTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void AppTest::makeAllPanels()
{
    for (int i = 0; i < static_cast<int>(allSystems().size()); ++i)
        form->systemPanel(i);
    form->workingFrequencyPanel();
    form->factoryPanel();
    form->portPanel();
}

QStringList panelNames()
{
    QStringList names;
    for (const SystemSpec* sys : allSystems())
        names << QString::fromUtf8(sys->groupBox);
    names << QStringLiteral("GroupBox4") << QStringLiteral("GroupBox8") << QStringLiteral("GroupBox7");
    return names;
}

QStringList AppTest::shownPanels() const
{
    QStringList shown;
    // A box not found is skipped. isHidden, unlike isVisible, does not depend on the form itself
    // being shown.
    for (const QString& name : panelNames())
        if (auto* box = form->findChild<QGroupBox*>(name); box && !box->isHidden())
            shown << name;
    return shown;
}

} // namespace nx410::testing
