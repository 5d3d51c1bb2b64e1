/*
 * Maps a VISA status code to a fixed English sentence through a linear search of a constant table.
 * viStatusDesc copies the result into its caller's buffer and composes a text of its own when the
 * search ends in null. The table is built at compile time and never changes, so threads can search
 * it without a lock, and a returned pointer stays valid for as long as the library is loaded.
 */
#include "tools/lanvisa/statustext.h"

namespace {

// One row of the table. The text points at a string literal, so a row owns nothing and the whole
// array can be constexpr.
struct StatusText
{
    ViStatus status;
    const char *text;
};

// The order of the rows has no meaning as long as each status occurs once, since the first match
// wins. Keep a text within 255 characters, because copyOut in the C API cuts off the rest. The
// compiler joins the adjacent literals of a long entry into one string, so a piece that goes on in
// the next line needs its trailing space, as in "operation cannot be ".
constexpr StatusText texts[] = {
    {VI_SUCCESS, "VI_SUCCESS: Operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN: Specified event is already enabled."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The specified termination character was read."},
    {VI_SUCCESS_MAX_CNT,
     "VI_SUCCESS_MAX_CNT: The number of bytes read is equal to the input count."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: Unknown system error."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The given session or object reference is invalid."},
    {VI_ERROR_RSRC_LOCKED,
     "VI_ERROR_RSRC_LOCKED: Specified type of lock cannot be obtained, or operation cannot be "
     "performed, because the resource is locked."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR: Invalid expression specified for search."},
    {VI_ERROR_RSRC_NFOUND,
     "VI_ERROR_RSRC_NFOUND: Insufficient location information or the requested device or "
     "resource is not present in the system."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: Invalid resource reference specified."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE: Invalid access mode."},
    {VI_ERROR_TMO, "VI_ERROR_TMO: Timeout expired before operation completed."},
    {VI_ERROR_CLOSING_FAILED,
     "VI_ERROR_CLOSING_FAILED: Unable to deallocate the previously allocated data structures "
     "corresponding to this session or object reference."},
    {VI_ERROR_NSUP_ATTR,
     "VI_ERROR_NSUP_ATTR: The specified attribute is not defined or supported by the "
     "referenced session, event, or find list."},
    {VI_ERROR_NSUP_ATTR_STATE,
     "VI_ERROR_NSUP_ATTR_STATE: The specified state of the attribute is not valid."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The specified attribute is read-only."},
    {VI_ERROR_INV_LOCK_TYPE,
     "VI_ERROR_INV_LOCK_TYPE: The specified type of lock is not supported."},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT: Specified event type is not supported."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: Invalid mechanism specified."},
    {VI_ERROR_HNDLR_NINSTALLED,
     "VI_ERROR_HNDLR_NINSTALLED: A handler is not currently installed for the specified event."},
    {VI_ERROR_INV_HNDLR_REF, "VI_ERROR_INV_HNDLR_REF: The given handler reference is invalid."},
    {VI_ERROR_INV_CONTEXT, "VI_ERROR_INV_CONTEXT: Specified event context is invalid."},
    {VI_ERROR_INV_SETUP, "VI_ERROR_INV_SETUP: Unable to start operation because setup is invalid."},
    {VI_ERROR_ALLOC,
     "VI_ERROR_ALLOC: Insufficient system resources to perform necessary memory allocation."},
    {VI_ERROR_IO, "VI_ERROR_IO: Could not perform operation because of I/O error."},
    {VI_ERROR_USER_BUF,
     "VI_ERROR_USER_BUF: A specified user buffer is not valid or cannot be accessed for the "
     "required size."},
    {VI_ERROR_NSUP_OPER,
     "VI_ERROR_NSUP_OPER: The given session or object reference does not support this "
     "operation."},
    {VI_ERROR_SESN_NLOCKED,
     "VI_ERROR_SESN_NLOCKED: The current session did not have a lock on the resource."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection for the given session has been lost."},
    {VI_WARN_NULL_OBJECT, "VI_WARN_NULL_OBJECT: The specified object reference is uninitialized."},
};

}  // namespace

// Matches the exact value only, with no fallback by severity: VI_WARN_UNKNOWN_STATUS, for one, has
// no row and gives null. The caller must not free the result.
const char *statusText(ViStatus status)
{
    for (const StatusText &t : texts) {
        if (t.status == status) {
            return t.text;
        }
    }
    return nullptr;
}
