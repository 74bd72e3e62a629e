// The output-mode toggle and the naming section against a stand-in for the owning view model.
#include "output_ui/views/NamingOptionsSection.h"
#include "output_ui/views/OutputModeToggle.h"
#include "output_ui/views/SegmentedPicker.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "review_ui/views/ShotHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace dorvik;

TEST(OutputModeToggle, PressingASegmentAssignsItsModeAlsoWhenCurrent) {
    TextScaler scaler;
    OutputModeToggle toggle(OutputSubMode::handoff, &scaler);
    std::vector<OutputSubMode> assigned;
    QObject::connect(&toggle, &OutputModeToggle::modeAssigned, [&](OutputSubMode m) { assigned.push_back(m); });
    SegmentedPicker* segments = toggle.segments();
    EXPECT_EQ(segments->segment(0)->accessibleName(), "Export");
    EXPECT_EQ(segments->segment(1)->accessibleName(), "Handoff");
    EXPECT_TRUE(segments->segment(1)->isChecked());
    EXPECT_FALSE(segments->segment(0)->isChecked());
    review_test::render(toggle, "output-mode-toggle");
    // The current segment is drawn on the accent colour.
    const QImage shot = segments->segment(1)->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3).rgb(), style::appAccentColor().rgb());

    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    QTest::mouseClick(segments->segment(0), Qt::LeftButton);
    EXPECT_EQ(assigned, (std::vector{OutputSubMode::handoff, OutputSubMode::export_}));
    // The toggle keeps nothing: until the owner sets the mode, handoff stays current.
    EXPECT_TRUE(segments->segment(1)->isChecked());
    toggle.setMode(OutputSubMode::export_);
    EXPECT_TRUE(segments->segment(0)->isChecked());
}

namespace {
// The owner's side of the section: the preset rule applied on every preset assignment.
struct FakeNamingOwner {
    NamingPreset preset = NamingPreset::keepOriginal;
    ExportNamingOptions naming;
    int namingWrites = 0;
    NamingOptionsSection::Binding binding() {
        return {[this] { return preset; },
                [this](NamingPreset p) {
                    preset = p;
                    if (p == NamingPreset::keepOriginal) naming = ExportNamingOptions{};
                },
                [this] { return naming; },
                [this](const ExportNamingOptions& n) {
                    naming = n;
                    ++namingWrites;
                }};
    }
};
}  // namespace

TEST(NamingOptionsSection, PanelOnlyUnderCustomAndControlsWriteThrough) {
    TextScaler scaler;
    FakeNamingOwner owner;
    NamingOptionsSection section(owner.binding(), &scaler);
    section.resize(640, 420);
    review_test::render(section, "naming-keep-original");
    EXPECT_FALSE(section.optionsPanel()->isVisibleTo(&section));

    QTest::mouseClick(section.presets()->segment(2), Qt::LeftButton);
    EXPECT_EQ(owner.preset, NamingPreset::custom);
    EXPECT_TRUE(section.optionsPanel()->isVisibleTo(&section));

    // Emptying the base name stores none; spaces are kept as typed.
    QTest::keyClicks(section.baseNameField(), "  ");
    EXPECT_EQ(owner.naming.baseName, std::optional<std::string>("  "));
    QTest::keyClick(section.baseNameField(), Qt::Key_Backspace);
    QTest::keyClick(section.baseNameField(), Qt::Key_Backspace);
    EXPECT_FALSE(owner.naming.baseName.has_value());
    QTest::keyClicks(section.baseNameField(), "Harbour");

    section.numbering()->setCurrentIndex(1);
    emit section.numbering()->activated(1);
    EXPECT_EQ(owner.naming.numberingMode, ExportNamingOptions::NumberingMode::sequential);
    QTest::mouseClick(section.checkboxes().front(), Qt::LeftButton);
    EXPECT_FALSE(owner.naming.keepOriginalForWholeVideos);
    review_test::render(section, "naming-custom");

    // Back to keep-original and to custom again: the edits are gone and the panel shows the preset's set.
    const int writes = owner.namingWrites;
    QTest::mouseClick(section.presets()->segment(0), Qt::LeftButton);
    QTest::mouseClick(section.presets()->segment(2), Qt::LeftButton);
    EXPECT_EQ(owner.namingWrites, writes) << "redrawing the controls writes nothing back";
    EXPECT_EQ(owner.naming, ExportNamingOptions{});
    EXPECT_EQ(section.baseNameField()->text(), "");
    EXPECT_EQ(section.numbering()->currentText(), "Off");
    EXPECT_TRUE(section.checkboxes().front()->isChecked());
}
