#include "views/shell/nimbrel_commands.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "shell_fixture.h"

namespace nimbrel {
namespace {

class CommandsTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        commands_ = std::make_unique<NimbrelCommands>(
            *state_, NimbrelCommands::Hooks{[this] { ++settingsOpened_; }, [this] { ++closed_; },
                                            [this] { ++quits_; }});
    }
    void TearDown() override {
        commands_.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<NimbrelCommands> commands_;
    int settingsOpened_ = 0;
    int closed_ = 0;
    int quits_ = 0;
};

TEST_F(CommandsTest, RescanBeforeAnyScanDoesNothingAndNoCommandIsDisabled) {
    QSignalSpy started(state_.get(), &AppState::isScanningChanged);
    commands_->rescan()->trigger();
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(state_->scanTarget());
    for (QAction* action : commands_->allActions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(CommandsTest, AreaEntriesReturnToTheLastSectionOfTheArea) {
    const auto& areas = commands_->areaActions();
    const auto& sections = commands_->sectionActions();
    ASSERT_EQ(areas.size(), 3u);
    ASSERT_EQ(sections.size(), 3u);

    areas[1]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::largest);  // first visit: the first shelf
    sections[2]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::duplicates);
    areas[0]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::overview);
    areas[1]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::duplicates);

    sections[1]->trigger();  // Files › Forgotten
    areas[0]->trigger();
    areas[1]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::old);
    areas[2]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::cleanup);

    state_->setSection(std::nullopt);
    areas[1]->trigger();
    EXPECT_EQ(state_->section(), SidebarItem::old);
}

// Every command answers its shortcut from any window that carries the commands, Settings as much as
// the main window, and reaches the state: a second Stop and a dismissed folder dialog change nothing.
TEST_F(CommandsTest, ShortcutsWorkFromAnyWindowThatCarriesThem) {
    QWidget main;
    QWidget settings;
    commands_->attachTo(&main);
    commands_->attachTo(&settings);
    main.show();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QApplication::setActiveWindow(&settings);
    const auto press = [&](QKeyCombination keys) { QTest::keySequence(&settings, QKeySequence(keys)); };

    press(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
    EXPECT_EQ(state_->scanTarget(), std::string(kHome));
    EXPECT_TRUE(state_->isScanning());
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    EXPECT_EQ(state_->scanTarget(), std::string("/"));
    press(Qt::CTRL | Qt::Key_Period);
    press(Qt::CTRL | Qt::Key_Period);
    EXPECT_FALSE(state_->isScanning());
    press(Qt::CTRL | Qt::Key_R);
    EXPECT_TRUE(state_->isScanning());
    EXPECT_EQ(state_->scanTarget(), std::string("/"));

    press(Qt::CTRL | Qt::Key_Period);
    answers_->push_back(std::nullopt);  // the dialog is dismissed
    press(Qt::CTRL | Qt::Key_O);
    EXPECT_FALSE(state_->isScanning());
    answers_->push_back(std::string("/srv/media"));
    press(Qt::CTRL | Qt::Key_O);
    EXPECT_EQ(state_->scanTarget(), std::string("/srv/media"));
    EXPECT_TRUE(state_->isScanning());

    for (const auto& [key, section] : {std::pair{Qt::Key_2, SidebarItem::largest},
                                       {Qt::Key_3, SidebarItem::cleanup},
                                       {Qt::Key_1, SidebarItem::overview}}) {
        press(Qt::CTRL | key);
        EXPECT_EQ(state_->section(), section);
    }
    press(Qt::CTRL | Qt::Key_Comma);
    EXPECT_EQ(settingsOpened_, 1);
    press(Qt::CTRL | Qt::Key_W);
    EXPECT_EQ(closed_, 1);
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits_, 1);
}

}  // namespace
}  // namespace nimbrel
