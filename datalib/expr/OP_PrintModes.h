// The two library-wide print modes read by the nodes' text forms: caption mode (nodes print their
// captions) and full-details mode (variables print their attributes). Each is switched on for one
// printing through a scope object, which restores the previous state even when printing fails.
#pragma once

class OP_PrintModes {
public:
    static bool captionMode();
    static bool fullDetailsMode();

    class CaptionScope {
    public:
        CaptionScope();
        ~CaptionScope();
        CaptionScope(const CaptionScope&) = delete;
        CaptionScope& operator=(const CaptionScope&) = delete;

    private:
        bool previous_;
    };
    class FullDetailsScope {
    public:
        FullDetailsScope();
        ~FullDetailsScope();
        FullDetailsScope(const FullDetailsScope&) = delete;
        FullDetailsScope& operator=(const FullDetailsScope&) = delete;

    private:
        bool previous_;
    };
};
