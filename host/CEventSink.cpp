/*
 * Supplies the COM plumbing that every event sink shares: interface queries, release on the last
 * reference, refusal of type information and name lookup, and the checks that pass a well-formed
 * event call to the derived OnEvent.
 */
#include "host/CEventSink.h"

STDMETHODIMP CEventSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ITallisEvents) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEventSink::Release() {
  const ULONG left = --refs_;
  // The destructor is virtual, so deleting here runs the derived sink's destructor.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CEventSink::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return DISP_E_BADINDEX;
}

// Callers must invoke events by dispatch id, because names are never resolved.
STDMETHODIMP CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP CEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*, UINT*) {
  const EventInfo* event = FindEvent(dispIdMember);
  if (!event) return DISP_E_MEMBERNOTFOUND;
  // Only a method call with exactly one non-null IDispatch argument gets through; a by-reference
  // dispatch argument is refused as well, since vt must equal VT_DISPATCH exactly.
  if (!(wFlags & DISPATCH_METHOD) || !pDispParams || pDispParams->cArgs != 1 ||
      pDispParams->rgvarg[0].vt != VT_DISPATCH || !pDispParams->rgvarg[0].pdispVal) {
    return DISP_E_TYPEMISMATCH;
  }
  return OnEvent(*event, pDispParams->rgvarg[0].pdispVal);
}
