// Sends links that would open a new window, and Ctrl- or Shift-clicks on any web, mail or
// telephone link, to the system's default program instead of a window of the shell.
window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  var path = event.composedPath();
  var link = null;
  for (var i = 0; i < path.length && !link; i++) {
    var name = path[i] && path[i].nodeName;
    if (typeof name === 'string' && name.toUpperCase() === 'A') link = path[i];
  }
  if (!link || !link.href) return;
  if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  var url;
  try {
    url = new URL(link.href);
  } catch (_) {
    return;
  }
  if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) === -1) return;
  event.preventDefault();
  window.__SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: url.href });
});
