// What a screen reader says for a product's buttons: the action and the product, since a list of
// "Install →" buttons read out of their cards tells nothing. The visible labels stay as they are.
.pragma library

// "Install →" of The Rafters is "Install The Rafters"; "Get it →" (the product's page) is "Get The Rafters".
function getIt(label, name) {
    var action = String(label).replace(/\s*\u2192\s*$/, "")
    if (action === "Get it") action = "Get"
    return action + " " + name
}
