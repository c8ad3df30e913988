// The substitution hooks `load` installs in the movie processor. Each wraps the item's
// values in a fresh data proxy, fires its event to the sinks of the CTallis passed as the
// context, writes the proxy's values back into the processor's variables and returns
// whether to substitute (the proxy's NeedSub). A null context fires nothing and returns 0.
// A string that cannot be converted back throws swf::Error (out of memory).
#pragma once

#include <cstdint>

#include "movie/CString.h"

int32_t HookGetUrl(CString& target, CString& url, void* context);
int32_t HookGotoFrame(CString& label, void* context);
int32_t HookSetTarget(CString& target, void* context);
int32_t HookString(CString& value, void* context);
int32_t HookFunctionName(CString& name, void* context);
int32_t HookParameterName(CString& name, void* context);
// Asked once per text or edit-text tag; its answer decides for all of the tag's runs.
int32_t HookBeforeSubText(void* context);
// No decision: the result is S_OK, or the failure to create the proxy.
int32_t HookText(CString& text, CString& fontName, int32_t* bold, int32_t* italic, int32_t* height,
                 int32_t* color, int32_t* alpha, int32_t* x, int32_t* y, int32_t* advance,
                 void* context);
// No decision, as HookText.
int32_t HookEditText(uint16_t* flags, CString& fontName, CString& fontChars, int32_t* bold,
                     int32_t* italic, int32_t* fontHeight, int32_t* maxLength, int32_t* color,
                     int32_t* align, int32_t* leftMargin, int32_t* rightMargin, int32_t* indent,
                     int32_t* leading, CString& varName, CString& text, void* context);
// The id is shown but not read back; `noscale` gets the proxy's 16-bit reading in its low
// half.
int32_t HookImage(uint16_t id, CString& image, CString& mask, int32_t* quality, int32_t* noscale,
                  void* context);
int32_t HookClipName(CString& name, void* context);
int32_t HookFrameLabel(CString& label, void* context);
// `color` is 0xAARRGGBB; the alpha byte is left alone.
int32_t HookBackgroundColor(uint32_t* color, void* context);
// Only the MP3 path is read back.
int32_t HookSound(CString& exportName, int32_t id, CString& mp3File, void* context);
