// An engine library that lacks the export.
extern "C" int SomethingElse() { return 0; }
