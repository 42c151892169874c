// A sprite scene: a two-frame ball bouncing along an animation curve (clips/bounce.json) past a
// ring whose entity script lights it while the two colliders touch. The scene's entities start
// switched off; the item switches them on in its first update. Render it through the full path
// (vkRender), the only render call that runs scene entities.
({
  started: false,
  OnUpdate: function (u) {
    if (this.started) return;
    Vantelisk.GetGameObjectByName("ball").enable();
    Vantelisk.GetGameObjectByName("ring").enable();
    // Once both are on: an update stopped part way (its time up on a slow machine) is done again.
    this.started = true;
  }
})
