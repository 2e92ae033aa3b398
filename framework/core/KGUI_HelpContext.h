// Help topics of windows. Each window has a topic of its own (the page of the program's help that
// describes it); a window opened by a menu row takes the row's HelpId instead when the row has one.
// The topic is kept on the window as "HelpContextID", which the command "cmdHelpTopic" (F1) passes to
// the application's "HelpContext".
#pragma once

class QObject;

class KGUI_HelpContext {
public:
    // Topics of the framework's windows.
    static constexpr int HomeScreen = 1;
    static constexpr int ListWindow = 10;
    static constexpr int DetailsWindow = 11;
    static constexpr int EnquiryEditor = 12;
    static constexpr int ParameterWindow = 13;
    static constexpr int PivotWindow = 14;
    static constexpr int JobList = 18;
    static constexpr int PrintPreview = 19;

    // The HelpId of the menu row whose command runs (FrameworkState::CurrentHelpId) when it is a
    // positive number, else the window's own topic.
    static int Topic(int own);
    // Sets the window's "HelpContextID" to Topic(own).
    static void Apply(QObject* window, int own);
    // Sets the window's "HelpContextID" to its own topic, whatever row runs.
    static void ApplyOwn(QObject* window, int own);
    // The help page of the topic: "HelpContext" with the topic through the application's command
    // handler. False when nothing handled it.
    static bool ShowHelp(int topic);
    // The active window's help page: "HelpContext" with its topic (0 without an active window or
    // topic: the contents) through the application's command handler. False when nothing handled it.
    static bool ShowActiveWindowHelp();
    // The help page of the topic in the program folder ("help/<module's help folder>/<topic>.html"),
    // which serves as the tips of a window whose fields give none; empty when there is no such page.
    // The module is topic / 100000; its help folder is the base name of its Help_FileName, else the
    // application module's name.
    static QString HelpPagePath(int topic);
};
