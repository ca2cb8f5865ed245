// A module that carries only a version resource, for the version reader's
// tests.
extern "C" __attribute__((visibility("default"))) int VersionModuleMarker() { return 1; }
