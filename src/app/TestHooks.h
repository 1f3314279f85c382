// Automation for the tests that run the executable. The hooks exist only in builds made with
// FOLIOSCOPE_TEST_HOOKS (the default when the tests are built), and each acts only when its
// environment variable is set:
//   FOLIOSCOPE_TEST_SCRIPT       steps run once the event loop has started, separated by ";":
//                                open:PATH, action:NAME (a main window action by object name),
//                                batch:FOLDER|OUTPUT (the CSV report dialog from the menu, its
//                                choose dialogs answered, run; once the run has ended, closed),
//                                batchstart:FOLDER|OUTPUT (the same, but the next step follows
//                                at once while the run goes on, and the dialog is left open),
//                                analysing (the next step once the run has shown its first
//                                file done), close, destroy (the main window's X window
//                                destroyed by a connection of its own, as another X client
//                                would destroy it), destroylater:MS (the same after MS
//                                milliseconds, while the steps after it go on)
//   FOLIOSCOPE_TEST_LEAK_BLOCKS  this many blocks are allocated and never released
//   FOLIOSCOPE_TEST_ENDING_THREAD a thread holding one block is started; it ends a moment after
//                                the exit handlers have begun, releasing its block on its way
//   FOLIOSCOPE_TEST_SLOW_POOLED_THREAD a task runs on the toolkit's thread pool, whose worker
//                                then takes 300 ms to end when the pool ends it
//   FOLIOSCOPE_TEST_CLOSE_BOXES  every message box writes "caption: text" (UTF-8) to standard
//                                error and is closed as if OK were pressed
//   FOLIOSCOPE_TEST_PRINT_COUNT  the final check writes the count it sees to standard error
#pragma once

namespace folioscope {

class TfrmMain;
class TfrmCsvReport;
class TfrmProg;

void StartTestScript(TfrmMain& frmMain, TfrmProg& frmProg, TfrmCsvReport& frmCsvReport);
void LeakBlocksForTest();
void StartEndingThreadForTest();
void StartSlowPooledThreadForTest();
void CloseMessageBoxesForTest();

}  // namespace folioscope
