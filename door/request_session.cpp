#include "door/request_session.h"

RequestSessionState RequestSession;

void ResetRequestSession() {
  RequestSession.RequestLog.Close();
  if (RequestSession.ListingFile.IsOpen()) RequestSession.ListingFile.Close();
  RequestSession.HeaderWritten = false;
  RequestSession.AreaCount = 0;
  RequestSession.ChoiceKey = 0;
  RequestSession.AreaLabel.clear();
  RequestSession.PromptKey = 0;
  RequestSession.RequestText.clear();
}
