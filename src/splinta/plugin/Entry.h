// The module's entry: everything the host asks of the module arrives here (the export Ostrana_Entry
// forwards to it). data is the host's array of u32 words; what word 0 and word 1 mean depends on code:
// - 1: runs the function at word 0 with the argument word 1 and answers its result;
// - 2: answers 8; 8: answers 2;
// - 3: HostGate = word 0, HostContext and word 1 swap; answers 1;
// - 4: command start; answers 0;
// - 5: notification number word 0 with argument word 1; answers 0;
// - 6 (not handled), 7 (frees the entity data buffer) and any other code answer -1.
// No exception leaves it: one that escapes is reported and the code answers its neutral result
// (0 for 1, 4 and 5; -1 otherwise).
#pragma once

#include <cstdint>

enum EntryCode : int32_t {
    ENTRY_Callback = 1,
    ENTRY_Query8 = 2,
    ENTRY_Connect = 3,
    ENTRY_Command = 4,
    ENTRY_Notify = 5,
    ENTRY_Unhandled = 6,
    ENTRY_FreeBuffer = 7,
    ENTRY_Query2 = 8,
};

enum Notification : uint32_t {
    NOTIFY_Close4 = 4,
    NOTIFY_Close5 = 5,
    NOTIFY_EnableWindow = 14,
};

int32_t SplintaEntry(int32_t code, uint32_t* data) noexcept;

// Command start: registers the module's names with the host, then creates or shows the main dialog.
void StartCommand();

// Notifications 4 and 5 close the dialog and empty the variations; 14 enables (argument nonzero) or
// disables the dialog; others are ignored.
void HandleNotification(uint32_t number, uint32_t argument);
