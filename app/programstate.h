#pragma once
#include <QString>

// The program-wide values, owned by the frame for the whole run.
struct ProgramState {
    QString CurrentFilePath;
    bool BeepOnAutosave = false;
    bool WarnOnExit = false;
    bool KeyBEnabled = false;
    bool KeyIEnabled = false;
    bool KeyUEnabled = false;
    bool KeyPEnabled = false;
    bool KeyAEnabled = false;
    bool KeyTEnabled = false;
    bool AddBrOnEnter = false;
    bool AddNbspOnSpace = false;
    QString ViewerImageName;
    qint16 AutosaveTicks = 0;
};
