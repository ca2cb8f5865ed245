// Where the cloud units write their error records: the program's log once
// the program hands it over, standard error before that. Callers pass texts
// that hold no secret (no password, no key, no cookie value).
#pragma once

class TLogFile;

void SetCloudLog(TLogFile* log);
void CloudLogError(const char* text, const char* detail = "");
