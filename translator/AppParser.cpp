#include "translator/AppParser.h"

#include "translator/AppBase.h"

void C_CopyThroughParser::ParseLine(C_AppBase& app, const char*) { app.SetKind(kKindCopy); }
