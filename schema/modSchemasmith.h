// The structure engine's entry: the error collection its runs fill, the report of failures a run
// continues past, and the configure entry with its version switch between the older and the current
// configuration path.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <cstdint>
#include <functional>

class modSchemasmith {
public:
    // DBVersion 206 or less takes the older path, anything above it the current one.
    static constexpr int LastLegacyVersion = 206;

    // Reads DBVersion (its integer part; 0 when missing, blank or not a number) and runs the
    // configuration path it selects. Raises 8777 "Version number not specified" for 0, changing nothing.
    static void ConfigureDatabase();
    // DBVersion as the version switch reads it.
    static int ReadDBVersion();

    // The texts of the failures the last action continued past; created empty when absent. One
    // collection per process, shared by every Interface object.
    static rt::CollectionPtr GetErrors();
    // Drops the collection (each action starts without one).
    static void ResetErrors();
    // A failure a run continues past: its text goes into the error collection and the log, so that the
    // caller sees that the run did not go through cleanly.
    static void DiscardMessage(const QString& text);

    // The module the engine records its objects under.
    static std::int16_t ModuleNumber() { return 0; }

    // The bodies the entry runs. Each is a replaceable entry: the configuration paths, the schema
    // implementation and the reverse engineering install theirs; until then an entry raises 5.
    using Entry = std::function<void()>;
    static void ConfigureLegacy();
    static void ConfigureCurrent();
    static void ImplementSchema();
    static void ReverseEngineerSchema();
    static void setConfigureLegacy(Entry entry);
    static void setConfigureCurrent(Entry entry);
    static void setImplementSchema(Entry entry);
    static void setReverseEngineerSchema(Entry entry);
};
