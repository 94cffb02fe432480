#pragma once
#include <QString>
#include <vector>

namespace app {
class Main;
}

namespace app {

// One switch of the options dialog: its settings key, its check box, how the stored text is
// read, and what it sets in the program. Start-up, Apply and the dialog's fill are loops over
// the rows, in row order, which is the order of the keys in the settings file.
struct OptionRow {
    const char *key;
    int check;                                  // Check1 .. Check18 of the dialog
    bool (*isOn)(const QString &stored);
    // What the switch sets; startUp tells the reading at start-up from Apply.
    void (*take)(Main &frame, bool on, bool startUp);
    // A value stored beside the switch, written and read only while it is on.
    const char *valueKey = nullptr;
    void (*readValue)(Main &frame, const QString &stored) = nullptr;
    QString (*valueToStore)(const Main &frame) = nullptr;
};

const std::vector<OptionRow> &optionRows();

// The tag bar's height with and without its descriptions.
inline constexpr int kHTMLBarHeightWithoutDescriptionsTwips = 2000;
inline constexpr int kHTMLBarHeightTwips = 2520;

} // namespace app
