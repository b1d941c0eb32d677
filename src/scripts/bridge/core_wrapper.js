// The core of the bridge: the parts depend on each other (ipc needs the pattern, invoke needs
// ipc), so they run in this order within one script.
(function () {
__RAW_freeze_prototype__
__RAW_pattern_script__
__RAW_ipc_script__
__RAW_core_script__
__RAW_event_initialization_script__
})();
