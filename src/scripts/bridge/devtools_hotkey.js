const osName = __TEMPLATE_os_name__;

function isHotkey(event) {
  const held = osName === 'macos' ? event.metaKey && event.altKey : event.ctrlKey && event.shiftKey;
  return held && event.code === 'KeyI';
}

function install() {
  document.addEventListener('keydown', (event) => {
    if (isHotkey(event)) {
      window.__SHELL_INTERNALS__.invoke('plugin:webview|internal_toggle_devtools');
    }
  });
}

// Page scripts run at document start, before the page has parsed; the listener waits for that.
if (document.readyState === 'interactive' || document.readyState === 'complete') {
  install();
} else {
  window.addEventListener('DOMContentLoaded', install, true);
}
