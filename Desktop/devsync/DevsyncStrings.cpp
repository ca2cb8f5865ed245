/*
 * Holds two constant tables that pair a numeric key with a built-in English text, and their
 * lengths. TfrmFilesRapi::ApplyLanguage adds the shared pairs first, then the plug-in's own, and
 * loads a language file last. The window asks for texts by number, so a key must keep its meaning.
 */
#include "DevsyncStrings.h"

// In a caption a single & marks the next letter as the access key, while && shows one plain &, as
// in 41059.
const TStringPair DevsyncStrings[] = {
    {41000, "Traces in KR-8 flash memory"},
    {41001, "&Refresh"},
    {41002, "&Copy"},
    {41003, "Files:"},
    {41004, "Options:"},
    {41005, "Select folder for files store:"},
    {41006, "Convert to format:"},
    {41007, "Copy to:"},
    {41008, "Total: %d files"},
    {41009, "WAITING...   : copied: %d, deleted: %d (Esc - cancel)"},
    {41011, "Delete traces from KR-8 flash memory during coping"},
    {41021, "Device is not initialised or function is not supported."},
    {41022, "Delete traces from KR-8... Are you sure?"},
    {41023, "Are you sure?"},
    {41024, "Saving files..."},
    {41050, "Files in device memory"},
    {41051, "Delete traces from device memory during coping"},
    {41052, "Connection to device is not established. Sync with device firstly."},
    {41053, "Delete traces from device... Are you sure?"},
    {41054, "Copying file %d from %d"},
    {41055, "        ...selected folders are skipped!"},
    {41056, "No selected files"},
    {41057, "Aborting in progress..."},
    {41058, "%s File Browser"},
    {41059, "Connect && Measure..."},
    {41060, "%s Device Manager"},
    {41061, "Open OTDR Application"},
    {41062, "File Browser"},
    {41063, "Quit"},
    {41064, "%s OTDR"},
    {41065, "Device disconnected from the PC."},
    {41066, "Upload file(s) "},
};

// Counted from the array itself, so a new pair needs no second edit. It has to be computed here,
// because the header declares the array without its size.
const int DevsyncStringCount = static_cast<int>(sizeof DevsyncStrings / sizeof DevsyncStrings[0]);

const TStringPair DevsyncSharedStrings[] = {
    {1001, "&Cancel"},
    {1013, "Clo&se"},
    {1014, "Load file"},
    {3001, "Error!"},
    {3103, "Error writing file: no write permissions."},
    {3116, "Cannot complete the operation!"},
    {3117, "Destination folder cannot be accessed!"},
    {3611, "Completed successfully!"},
    {3612, "Aborted!"},
};

const int DevsyncSharedStringCount = static_cast<int>(sizeof DevsyncSharedStrings / sizeof DevsyncSharedStrings[0]);
